#pragma once
// ListView1: the list of source files, one full path per row, in the order
// the conversion run takes them. Rows are removed by double-click or Delete
// and reordered by dragging a row's text over its neighbours; files dragged
// in from outside are handed on as local paths.

#include <QCursor>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QTreeWidget>
#include <functional>
#include <string>

#include "filelist/file_list_items.h"

class QMimeData;

namespace brindlemoor {

// The local paths of dragged data when it is a list of files of this
// machine, in order; empty for anything else (text, web links, a mix).
QStringList DroppedFilePaths(const QMimeData* data);

class FileListWidget : public QTreeWidget, public FileListItems {
  Q_OBJECT

 public:
  explicit FileListWidget(QWidget* parent = nullptr);

  // FileListItems
  int ItemCount() const override;
  std::string ItemText(int index) const override;  // throws std::out_of_range
  void AddItem(const std::string& path) override;

  // Removal and clearing do nothing while this answers true (a run works).
  void SetBusyCheck(std::function<bool()> is_busy) { is_busy_ = std::move(is_busy); }
  // The pointer shown over the rows from a press on an item until release.
  void SetDragCursor(const QCursor& cursor) { drag_cursor_ = cursor; }
  // The list's own pointer: the drag pointer during a press, else the arrow.
  QCursor OwnCursor() const { return own_cursor_; }

  // "Clear List": removes every row unless busy.
  void ClearUnlessBusy();

 signals:
  // Every mouse move over the rows, before the reorder step.
  void mouseMoved();
  void ownCursorChanged();
  // Local paths of files and folders dropped onto the list, in dropped order.
  void pathsDropped(const QStringList& paths);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool Busy() const { return is_busy_ && is_busy_(); }
  void RemoveSelectedItem();
  void ReorderStep(const QPoint& position);
  void SetOwnCursor(const QCursor& cursor);

  std::function<bool()> is_busy_;
  QCursor drag_cursor_{Qt::DragMoveCursor};
  QCursor own_cursor_{Qt::ArrowCursor};
  bool list_mouse_down_ = false;
  // The row that carries the dragged text; invalid once that row is gone.
  QPersistentModelIndex drag_item_;
  // Whether the drag now over the list carries files: judged once when it
  // enters, as reading its addresses may ask the program it comes from.
  bool drag_holds_files_ = false;
};

}  // namespace brindlemoor
