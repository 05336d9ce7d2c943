#pragma once

namespace tindral {

// Without XDG_RUNTIME_DIR in the environment, Qt falls back to $TMPDIR/runtime-USER (making it,
// mode 700) and warns on standard error at every start, which tells the user nothing they can
// act on. This names that same folder in the environment first, making it as Qt would, so Qt
// takes it without a word. A folder Qt would not accept (another owner, other permissions) is
// left to Qt, which then says what is wrong. Sets the environment: call it once in main, before
// the application object and any thread exist.
void SetQtRuntimeDirectory();

}  // namespace tindral
