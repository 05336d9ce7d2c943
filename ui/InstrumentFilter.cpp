#include "InstrumentFilter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

namespace tindral {

namespace {

// The box's names that the typed text finds.
class MatchingNames : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void SetTyped(const QString& typed) {
    typed_ = typed;
    invalidateFilter();
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const QModelIndex item = sourceModel()->index(row, 0, parent);
    return InstrumentFilter::Matches(item.data(Qt::DisplayRole).toString(),
                                     item.data(InstrumentFilter::kInitialsRole).toString(), typed_);
  }

 private:
  QString typed_;
};

constexpr int kShownNames = 8;

}  // namespace

InstrumentFilter::InstrumentFilter(QComboBox* box) : QObject(box), box_(box) {
  box->installEventFilter(this);
  // Characters from an input method reach the box too (提琴), not only keys.
  box->setAttribute(Qt::WA_InputMethodEnabled);
}

bool InstrumentFilter::Matches(const QString& name, const QString& initials, const QString& typed) {
  const QString wanted = typed.trimmed();
  return wanted.isEmpty() || name.contains(wanted, Qt::CaseInsensitive) ||
         initials.contains(wanted, Qt::CaseInsensitive);
}

void InstrumentFilter::Open(const QString& typed) {
  if (!popup_) {
    popup_ = new QFrame(box_, Qt::Popup);
    popup_->setObjectName(QStringLiteral("InstrumentSearch"));
    popup_->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    field_ = new QLineEdit(popup_);
    field_->setObjectName(QStringLiteral("InstrumentSearchField"));
    field_->setAccessibleName(QCoreApplication::translate("InstrumentFilter", "查找乐器"));
    field_->setPlaceholderText(QCoreApplication::translate("InstrumentFilter", "拼音首字母或乐器名"));
    field_->setToolTip(QCoreApplication::translate("InstrumentFilter", "输入拼音首字母（如 dtq）或名称中的字（如 提琴）查找乐器；"
                                      "↑ ↓ 选择，回车确定，Esc 取消"));
    field_->installEventFilter(this);
    list_ = new QListView(popup_);
    list_->setObjectName(QStringLiteral("InstrumentSearchList"));
    list_->setAccessibleName(QCoreApplication::translate("InstrumentFilter", "找到的乐器"));
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* names = new MatchingNames(popup_);
    names->setSourceModel(box_->model());
    shown_ = names;
    list_->setModel(shown_);
    layout->addWidget(field_);
    layout->addWidget(list_);
    connect(field_, &QLineEdit::textChanged, this, [this, names](const QString& text) {
      names->SetTyped(text);
      list_->setCurrentIndex(shown_->index(0, 0));
    });
    connect(list_, &QListView::clicked, this, &InstrumentFilter::Choose);
    connect(list_, &QListView::activated, this, &InstrumentFilter::Choose);
  }
  const int rowHeight = list_->fontMetrics().height() + 4;
  popup_->resize(std::max(box_->width(), 200), field_->sizeHint().height() + rowHeight * kShownNames + 12);
  popup_->move(box_->mapToGlobal(QPoint(0, box_->height())));
  field_->setText(typed);
  static_cast<MatchingNames*>(shown_)->SetTyped(typed);  // also when the text was the same
  list_->setCurrentIndex(shown_->index(0, 0));
  popup_->show();
  field_->setFocus();
}

void InstrumentFilter::Choose(const QModelIndex& shown) {
  if (!shown.isValid()) return;
  const int program = shown_->mapToSource(shown).row();
  popup_->hide();
  box_->setCurrentIndex(program);
  box_->setFocus();
}

void InstrumentFilter::MoveBy(int rows) {
  const int count = shown_->rowCount();
  if (count == 0) return;
  const int at = std::clamp(list_->currentIndex().row() + rows, 0, count - 1);
  list_->setCurrentIndex(shown_->index(at, 0));
}

bool InstrumentFilter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == box_) {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const QString text = key->text();
      const bool typing = !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace() &&
                          !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
      if (typing) {
        Open(text);
        return true;
      }
    } else if (event->type() == QEvent::InputMethod) {
      const auto* input = static_cast<QInputMethodEvent*>(event);
      if (!input->commitString().isEmpty()) {
        Open(input->commitString());
        return true;
      }
    }
    return false;
  }
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Down: MoveBy(1); return true;
      case Qt::Key_Up: MoveBy(-1); return true;
      case Qt::Key_PageDown: MoveBy(kShownNames); return true;
      case Qt::Key_PageUp: MoveBy(-kShownNames); return true;
      case Qt::Key_Return:
      case Qt::Key_Enter: Choose(list_->currentIndex()); return true;
      case Qt::Key_Escape:
        popup_->hide();
        box_->setFocus();
        return true;
      default: break;
    }
  }
  return false;
}

}  // namespace tindral
