// Quorbel: converts PDF files into Word documents and plain text.
#include <clocale>

#include <QApplication>
#include <QTimer>

#include "FileSystem.h"
#include "PdfError.h"
#include "Quorbel_AppDelegate.h"

int main(int argc, char *argv[]) {
  // Qt's start-up sets the C library's locale from the environment; it is set here once,
  // after that, for the whole process.
  QApplication app(argc, argv);
  setlocale(LC_ALL, "C.UTF-8");
  pdfcore::initPdfLibrary();
  // The per-user work folder (the log and the conversions' temporary files live in it).
  const std::string workDir = platform::workDir();
  if (!platform::pathExists(workDir)) platform::createDirectories(workDir);

  QCoreApplication::setOrganizationName(QStringLiteral("Quorbel"));
  QCoreApplication::setApplicationName(QStringLiteral("Quorbel"));

  Quorbel_AppDelegate window;
  window.show();
  QTimer::singleShot(0, &window, [&window]() { window.applicationDidFinishLaunching(); });
  return app.exec();
}
