// The rows of the file table: one key-value record per PDF, with the keys
//   "p"         lock-state icon (QIcon)          "Name"     full path of the PDF
//   "Progress"  progress or result text           "set"      page-range icon (QIcon)
//   "ower"      accepted owner password           "user"     accepted user password
//   "encrypt"   "0" open, "1" locked, "2" unlocked by the password sheet
//   "range"     page list ("" every page)         "pptxpath" finished output ("" none)
//   "reason"    why the last conversion failed, or what its cancel kept: a sentence
//               (the progress cell's tooltip)
// Columns: 0 "p", 1 "Name", 2 "set", 3 "Progress". Main thread only.
#pragma once
#include <QAbstractTableModel>
#include <QList>
#include <QVariantMap>
#include <functional>

class FileTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { kLockColumn = 0, kNameColumn = 1, kRangeColumn = 2, kProgressColumn = 3, kColumnCount = 4 };
  // Mime type of rows dragged out of the table (their indexes); no receiver adds rows from it.
  static const char *rowIndexesMimeType();

  explicit FileTableModel(QObject *parent = nullptr);

  static QString keyOfColumn(int column);

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

  QStringList mimeTypes() const override;
  QMimeData *mimeData(const QModelIndexList &indexes) const override;
  bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                       const QModelIndex &parent) const override;
  bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                    const QModelIndex &parent) override;
  Qt::DropActions supportedDropActions() const override;
  Qt::DropActions supportedDragActions() const override;

  // Row records.
  const QVariantMap &row(int index) const { return rows_.at(index); }
  QVariant value(int index, const QString &key) const { return rows_.at(index).value(key); }
  void setValue(int index, const QString &key, const QVariant &value);
  void appendRow(const QVariantMap &row);
  void removeRowAt(int index);
  void clearRows();
  // Empties "Progress" of every row.
  void clearProgress();

  // Carries out a drop of file names; set by the controller.
  std::function<bool(const QMimeData *)> dropHandler;

private:
  QList<QVariantMap> rows_;
};
