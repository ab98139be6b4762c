// Shared set-up of the window tests: a private folder for settings, logs and work files,
// the built resources, the locale and the PDF library, and small hand-written PDFs.
#pragma once

#include <string>
#include <vector>

#include "PdfBuilder.h"
#include <clocale>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "FileTableModel.h"
#include "MyLog.h"
#include "PdfError.h"
#include "Quorbel_AppDelegate.h"
#include "WorkClock.h"

namespace guitest {

// Call once from initTestCase, before any window or settings object exists.
inline void setUpEnvironment(const QTemporaryDir &home) {
  setlocale(LC_ALL, "C.UTF-8");
  pdfcore::initPdfLibrary();
  qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
  qputenv("QUORBEL_RESOURCES", QByteArray(QUORBEL_RESOURCE_DIR));
  QCoreApplication::setOrganizationName(QStringLiteral("QuorbelTest"));
  QCoreApplication::setApplicationName(QStringLiteral("QuorbelTest"));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
  // The work folder, as the program's start creates it.
  QDir().mkpath(QString::fromStdString(myLogWorkDir()));
  // The clock of the drawing bounds stands still: no page is cut short for the machine's
  // pace. A test of a bound puts a clock of its own in place (TestWorkClock.h).
  platform::setWorkClock([]() { return platform::WorkTime(); });
}

// A PDF with one page per text, each page showing its text in Helvetica.
inline QByteArray makePdf(const QStringList &pageTexts) {
  QList<QByteArray> objects;
  const int count = int(pageTexts.size());
  QByteArray kids;
  for (int i = 0; i < count; ++i) kids += QByteArray::number(4 + 2 * i) + " 0 R ";
  objects << "<< /Type /Catalog /Pages 2 0 R >>";
  objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>";
  objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  for (int i = 0; i < count; ++i) {
    const QByteArray stream = "BT /F1 18 Tf 72 700 Td (" + pageTexts[i].toLatin1() + ") Tj ET";
    objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
               "/Contents " + QByteArray::number(5 + 2 * i) + " 0 R >>";
    objects << "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream";
  }
  std::vector<std::string> bodies;
  for (const QByteArray &o : objects) bodies.push_back(o.toStdString());
  return QByteArray::fromStdString(testsupport::pdfFromObjects(bodies));
}

inline QString writeFile(const QString &path, const QByteArray &data) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  file.write(data);
  return path;
}

inline QString writePdf(const QString &path, int pages) {
  QStringList texts;
  for (int i = 1; i <= pages; ++i) texts << QStringLiteral("Page %1 of the test").arg(i);
  return writeFile(path, makePdf(texts));
}

inline QString corpusFile(const QString &relative) {
  return QStringLiteral(QUORBEL_CORPUS_DIR) + QLatin1Char('/') + relative;
}

// Adds files as the open panel would.
inline void addFiles(Quorbel_AppDelegate &w, const QStringList &files) {
  w.chooseFiles = [files]() { return files; };
  w.addEntry();
}

inline QString cell(Quorbel_AppDelegate &w, int row, const char *key) {
  return w.model()->value(row, QString::fromLatin1(key)).toString();
}

// Starts a batch into the folder and waits until it has ended.
inline bool runBatch(Quorbel_AppDelegate &w, const QString &folder) {
  QSignalSpy finished(&w, &Quorbel_AppDelegate::batchFinished);
  w.chooseFolder = [folder]() { return folder; };
  w.Conver();
  if (!w.isBatchRunning()) return finished.count() > 0;
  return finished.count() > 0 || finished.wait(120000);
}

// The lines of the log written by this test program.
inline QStringList logLines() {
  QFile file(QString::fromStdString(myLogWorkDir() + "/log/" + myLogExecutableName() + ".log"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace guitest
