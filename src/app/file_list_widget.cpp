#include "app/file_list_widget.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <stdexcept>

#include "platform/qt/qt_text.h"

namespace brindlemoor {

FileListWidget::FileListWidget(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  // Only the texts move while reordering; the list starts no drag of its own
  // but takes files dropped from outside.
  setDragEnabled(false);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  viewport()->setMouseTracking(true);
  // The column keeps its width; the user widens it to read long paths.
  header()->setStretchLastSection(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

int FileListWidget::ItemCount() const { return topLevelItemCount(); }

std::string FileListWidget::ItemText(int index) const {
  const QTreeWidgetItem* item = topLevelItem(index - 1);
  if (item == nullptr) {
    throw std::out_of_range("The file list has no item " + std::to_string(index) + " (it holds " +
                            std::to_string(topLevelItemCount()) + ")");
  }
  return ToStdString(item->text(0));
}

void FileListWidget::AddItem(const std::string& path) {
  auto* item = new QTreeWidgetItem(QStringList(ToQString(path)));
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  addTopLevelItem(item);
}

void FileListWidget::ClearUnlessBusy() {
  if (Busy()) return;
  clear();
}

void FileListWidget::RemoveSelectedItem() {
  if (Busy() || topLevelItemCount() == 0) return;
  const QList<QTreeWidgetItem*> selected = selectedItems();
  if (selected.isEmpty()) return;
  delete selected.first();
}

void FileListWidget::SetOwnCursor(const QCursor& cursor) {
  own_cursor_ = cursor;
  emit ownCursorChanged();
}

void FileListWidget::mousePressEvent(QMouseEvent* event) {
  QTreeWidget::mousePressEvent(event);
  list_mouse_down_ = true;
  // A press on a row starts a drag: the drag pointer, and the selected row
  // carries the dragged text.
  if (itemAt(event->position().toPoint()) != nullptr) {
    SetOwnCursor(drag_cursor_);
    QTreeWidgetItem* selected = selectedItems().value(0);
    drag_item_ = selected != nullptr ? QPersistentModelIndex(indexFromItem(selected))
                                     : QPersistentModelIndex();
  }
}

void FileListWidget::mouseMoveEvent(QMouseEvent* event) {
  emit mouseMoved();
  if (!list_mouse_down_) {
    QTreeWidget::mouseMoveEvent(event);
    return;
  }
  ReorderStep(event->position().toPoint());
}

void FileListWidget::ReorderStep(const QPoint& position) {
  QTreeWidgetItem* hover = itemAt(position);
  QTreeWidgetItem* drag = drag_item_.isValid() ? itemFromIndex(drag_item_) : nullptr;
  if (drag == nullptr || hover == nullptr || drag->text(0) == hover->text(0)) return;

  // Only the texts move: the dragged text goes to the row under the pointer
  // and that row's text takes the dragged row's place.
  const QString dragged = drag->text(0);
  drag->setText(0, hover->text(0));
  hover->setText(0, dragged);
  setCurrentItem(hover);
  drag_item_ = QPersistentModelIndex(indexFromItem(hover));

  // Keep the neighbour ahead of the pointer in view: the one above in the
  // upper half of the list, the one below in the lower half.
  const int row = indexOfTopLevelItem(hover);
  if (position.y() < viewport()->height() / 2) {
    if (row - 1 >= 0) scrollToItem(topLevelItem(row - 1));
  } else if (row + 1 < topLevelItemCount()) {
    scrollToItem(topLevelItem(row + 1));
  }
}

void FileListWidget::mouseReleaseEvent(QMouseEvent* event) {
  QTreeWidget::mouseReleaseEvent(event);
  list_mouse_down_ = false;
  SetOwnCursor(QCursor(Qt::ArrowCursor));
}

void FileListWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  RemoveSelectedItem();
}

void FileListWidget::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete) {  // whatever modifiers are held
    event->accept();
    RemoveSelectedItem();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void FileListWidget::dragEnterEvent(QDragEnterEvent* event) {
  drag_holds_files_ = !DroppedFilePaths(event->mimeData()).isEmpty();
  if (drag_holds_files_) {
    event->acceptProposedAction();
  } else {
    event->ignore();  // not a list of files: no drop here
  }
}

void FileListWidget::dragMoveEvent(QDragMoveEvent* event) {
  if (drag_holds_files_) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void FileListWidget::dropEvent(QDropEvent* event) {
  const QStringList paths = DroppedFilePaths(event->mimeData());
  if (paths.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  emit pathsDropped(paths);
}

QStringList DroppedFilePaths(const QMimeData* data) {
  QStringList paths;
  if (data == nullptr) return paths;
  for (const QUrl& url : data->urls()) {
    // A web link or any other address is not a file of this machine; data
    // that holds one is no list of files.
    if (!url.isLocalFile()) return {};
    paths.append(url.toLocalFile());
  }
  return paths;
}

}  // namespace brindlemoor
