#include "FileTableModel.h"

#include <QDataStream>
#include <QIODevice>
#include <QIcon>
#include <QMimeData>

const char *FileTableModel::rowIndexesMimeType() { return "application/x-quorbel-row-indexes"; }

FileTableModel::FileTableModel(QObject *parent) : QAbstractTableModel(parent) {}

QString FileTableModel::keyOfColumn(int column) {
  switch (column) {
    case kLockColumn: return QStringLiteral("p");
    case kNameColumn: return QStringLiteral("Name");
    case kRangeColumn: return QStringLiteral("set");
    case kProgressColumn: return QStringLiteral("Progress");
    default: return QString();
  }
}

int FileTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int FileTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant FileTableModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rows_.size()) return QVariant();
  const QVariant value = rows_.at(index.row()).value(keyOfColumn(index.column()));
  const bool iconColumn = index.column() == kLockColumn || index.column() == kRangeColumn;
  if (role == Qt::DecorationRole) return iconColumn ? value : QVariant();
  if (role == Qt::DisplayRole || role == Qt::EditRole) return iconColumn ? QVariant() : value;
  if (role == Qt::TextAlignmentRole && iconColumn) return int(Qt::AlignCenter);
  if (role == Qt::ToolTipRole && index.column() == kProgressColumn) {
    const QString reason = rows_.at(index.row()).value(QStringLiteral("reason")).toString();
    return reason.isEmpty() ? QVariant() : QVariant(reason);
  }
  return QVariant();
}

bool FileTableModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (!index.isValid() || role != Qt::EditRole || index.row() >= rows_.size()) return false;
  setValue(index.row(), keyOfColumn(index.column()), value);
  return true;
}

QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  switch (section) {
    case kLockColumn: return QString();
    case kNameColumn: return tr("File");
    case kRangeColumn: return tr("Pages");
    case kProgressColumn: return tr("Progress");
    default: return QVariant();
  }
}

Qt::ItemFlags FileTableModel::flags(const QModelIndex &index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList FileTableModel::mimeTypes() const {
  return {QStringLiteral("text/uri-list"), QString::fromLatin1(rowIndexesMimeType())};
}

QMimeData *FileTableModel::mimeData(const QModelIndexList &indexes) const {
  QList<int> rowIndexes;
  for (const QModelIndex &index : indexes) {
    if (index.isValid() && !rowIndexes.contains(index.row())) rowIndexes.append(index.row());
  }
  QByteArray archive;
  QDataStream stream(&archive, QIODevice::WriteOnly);
  stream << rowIndexes;
  auto *mime = new QMimeData;
  mime->setData(QString::fromLatin1(rowIndexesMimeType()), archive);
  return mime;
}

bool FileTableModel::canDropMimeData(const QMimeData *, Qt::DropAction, int, int, const QModelIndex &) const {
  return true;
}

bool FileTableModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int, int, const QModelIndex &) {
  if (action == Qt::IgnoreAction) return true;
  if (!data || !dropHandler) return false;
  dropHandler(data);
  // Copy: the view must never remove the dragged rows afterwards.
  return true;
}

Qt::DropActions FileTableModel::supportedDropActions() const {
  return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

Qt::DropActions FileTableModel::supportedDragActions() const { return Qt::CopyAction | Qt::LinkAction; }

void FileTableModel::setValue(int index, const QString &key, const QVariant &value) {
  if (index < 0 || index >= rows_.size()) return;
  rows_[index].insert(key, value);
  for (int column = 0; column < kColumnCount; ++column) {
    if (keyOfColumn(column) == key) {
      const QModelIndex cell = this->index(index, column);
      emit dataChanged(cell, cell);
    }
  }
}

void FileTableModel::appendRow(const QVariantMap &row) {
  beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size()));
  rows_.append(row);
  endInsertRows();
}

void FileTableModel::removeRowAt(int index) {
  if (index < 0 || index >= rows_.size()) return;
  beginRemoveRows(QModelIndex(), index, index);
  rows_.removeAt(index);
  endRemoveRows();
}

void FileTableModel::clearRows() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

void FileTableModel::clearProgress() {
  for (QVariantMap &row : rows_) {
    row.insert(QStringLiteral("Progress"), QString());
    row.remove(QStringLiteral("reason"));
  }
  if (!rows_.isEmpty()) emit dataChanged(index(0, kProgressColumn), index(int(rows_.size()) - 1, kProgressColumn));
}
