#pragma once

#include <QWidget>
#include <functional>

namespace tindral {

// Runs `work` once on the user-interface thread, just after `widget`'s first paint has been
// drawn and handed to the screen (a zero timer from its first paint event): for what the
// window needs only once the user can see it, so that its first picture does not wait for it.
// Nothing runs for a widget that is never painted; `work` is dropped with the widget.
void AfterFirstPaint(QWidget* widget, std::function<void()> work);

}  // namespace tindral
