// The main window without conversions: start state, format choices, adding, removing and
// clearing rows, drops, cell clicks and the password sheet.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QSet>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTableView>
#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>

#include "FileSystem.h"

#include "GuiTestSupport.h"
#include "SheetDialogs.h"

using namespace guitest;

// Each test drives Quorbel_AppDelegate directly, replacing its injectable callbacks (chooseFiles,
// chooseFolder, openUrl, showAbout, showAlert) with lambdas so that no native panel, browser or
// message box appears. Results are then read back from the model, the named child widgets, opened_
// and the log. Each test builds its own window, while home_ lives for the whole run and holds
// every case folder.
class MainWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  // Set by init() to a fresh folder caseN under home_, so the files of one test never collide with
  // those of another; the third test to run, for example, writes into case3.
  QString dir_;  // files of the current test

  // Looks a widget up by object name. qFatal ends the whole run instead of returning null, so a
  // renamed widget fails at once rather than crashing on a null pointer further on.
  template <class T>
  static T *child(Quorbel_AppDelegate &w, const char *name) {
    T *found = w.findChild<T *>(QString::fromLatin1(name));
    if (!found) qFatal("no child %s", name);
    return found;
  }
  // Every window is built here so that openUrl only records its URL in opened_; tests then compare
  // opened_ with the URLs they expect.
  std::unique_ptr<Quorbel_AppDelegate> makeWindow() {
    auto w = std::make_unique<Quorbel_AppDelegate>();
    w->openUrl = [this](const QUrl &url) { opened_ << url; };
    return w;
  }
  // Emptied by init() before each test. The lambda in makeWindow captures this, so the list
  // outlives every window, which are all locals of a single test.
  QList<QUrl> opened_;
  // Rewrites the same three-page file on each call, so two calls in one test give two equal paths;
  // this is how a test adds one file twice.
  QString plainPdf() { return writePdf(dir_ + QStringLiteral("/plain.pdf"), 3); }
  // Copies a password-protected PDF from the corpus into the case folder so the test may change it
  // freely. QFile::copy does not overwrite, so a second call in the same case keeps the first copy
  // and returns the same path.
  QString lockedCopy() {
    const QString path = dir_ + QStringLiteral("/locked.pdf");
    QFile::copy(corpusFile(QStringLiteral("realworld/password-example.pdf")), path);
    return path;
  }

private slots:
  // Runs once, before any window or QSettings object exists, as setUpEnvironment requires;
  // per-test set-up goes in init instead.
  void initTestCase() { setUpEnvironment(home_); }
  void init() {
    opened_.clear();
    // Static so the count goes on rising across init calls and each case gets a folder name not
    // used before.
    static int n = 0;
    dir_ = home_.filePath(QStringLiteral("case%1").arg(++n));
    QDir().mkpath(dir_);
  }

  void startState() {
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Default geometry and format codes; nFormat 1 agrees with matrixword being checked, the same
    // pairing the format table of the next test uses.
    QCOMPARE(w->size(), QSize(772, 450));
    QCOMPARE(w->nFormat, 1);
    QCOMPARE(w->nExcelFormat, 1);
    QVERIFY(w->strSavePath.endsWith(QLatin1Char('/')));
    QCOMPARE(child<QLineEdit>(*w, "tfdpi")->text(), QStringLiteral("72"));
    QVERIFY(child<QRadioButton>(*w, "matrixword")->isVisible());
    QVERIFY(child<QRadioButton>(*w, "matrixword")->isChecked());
    QVERIFY(child<QRadioButton>(*w, "matrixtxt")->isVisible());
    QVERIFY(!child<QRadioButton>(*w, "matrixtxt")->isChecked());
    for (const char *hidden : {"matrixppt", "matrixexcel", "matrixexceloption", "matrixhtml", "matriximage", "imgview"})
      QVERIFY2(child<QWidget>(*w, hidden)->isHidden(), hidden);
    for (const char *off : {"convert", "removebtn", "clearbtn", "btncancel"})
      QVERIFY2(!child<QPushButton>(*w, off)->isEnabled(), off);
    for (const char *on : {"addfile", "browse", "open"}) QVERIFY2(child<QPushButton>(*w, on)->isEnabled(), on);
    // cancelDefault is static and must start false before any batch has run.
    QVERIFY(!Quorbel_AppDelegate::cancelDefault());

    // Finishing the launch loads the icon image and the window icon, and must leave the
    // load-finished line as the last line of the log.
    w->applicationDidFinishLaunching();
    QVERIFY(!child<QLabel>(*w, "iconimageview")->pixmap().isNull());
    QVERIFY(!w->windowIcon().isNull());
    QVERIFY(logLines().last().endsWith(QStringLiteral("INFO - app load finished")));
    // The log folder exists now, so the command opens it.
    w->showLogInfo();
    // showLogInfo hands exactly one URL, the log folder, to openUrl.
    QCOMPARE(opened_.size(), 1);
    QVERIFY(opened_[0].toLocalFile().endsWith(QStringLiteral("/log")));
  }

  void formatChoicesEmptyProgressAndKeepOneSelection() {
    auto w = makeWindow();
    addFiles(*w, {plainPdf(), plainPdf()});
    // Sets 45% in every row before each click, so the check after the click proves that changing
    // the format empties the whole Progress column.
    auto fillProgress = [&]() {
      for (int row = 0; row < w->model()->rowCount(); ++row)
        w->model()->setValue(row, QStringLiteral("Progress"), QStringLiteral("45%"));
    };
    struct Case {
      const char *radio;
      int code;
    };
    // Each radio with the nFormat code it must set; matrixtxt comes last a second time, so a
    // return to it from image is covered too.
    const Case cases[] = {{"matrixtxt", 0}, {"matrixword", 1}, {"matrixexcel", 2}, {"matrixppt", 3},
                          {"matrixhtml", 4}, {"matriximage", 5}, {"matrixtxt", 0}};
    const char *all[] = {"matrixtxt", "matrixword", "matrixexcel", "matrixppt", "matrixhtml", "matriximage"};
    // Some radios start hidden, so each one is shown before it is clicked.
    for (const Case &c : cases) {
      fillProgress();
      QRadioButton *radio = child<QRadioButton>(*w, c.radio);
      radio->show();
      radio->click();
      QCOMPARE(w->nFormat, c.code);
      // Exactly one radio is checked afterwards, the one just clicked; qstrcmp compares the object
      // names.
      for (const char *other : all)
        QCOMPARE(child<QRadioButton>(*w, other)->isChecked(), qstrcmp(other, c.radio) == 0);
      // The image options are visible only for code 5 and the Excel options only for code 2.
      QCOMPARE(child<QWidget>(*w, "imgview")->isHidden(), c.code != 5);
      QCOMPARE(child<QWidget>(*w, "matrixexceloption")->isHidden(), c.code != 2);
      for (int row = 0; row < 2; ++row) QCOMPARE(cell(*w, row, "Progress"), QString());
    }
    // Clicking the chosen format again keeps it chosen.
    child<QRadioButton>(*w, "matrixtxt")->click();
    QVERIFY(child<QRadioButton>(*w, "matrixtxt")->isChecked());
    QCOMPARE(w->nFormat, 0);

    // The Excel option radios live inside matrixexceloption, which is hidden unless Excel is
    // chosen, so it is shown first; exceloptionTable gives nExcelFormat 0 and exceloptionPage
    // gives 1.
    child<QWidget>(*w, "matrixexceloption")->show();
    child<QRadioButton>(*w, "exceloptionTable")->click();
    QCOMPARE(w->nExcelFormat, 0);
    child<QRadioButton>(*w, "exceloptionPage")->click();
    QCOMPARE(w->nExcelFormat, 1);
  }

  void addThroughOpenPanel() {
    auto w = makeWindow();
    // The mixed-case extensions check that .pdf is matched whatever its case.
    const QString a = writePdf(dir_ + QStringLiteral("/x.pDf"), 1);
    const QString b = writePdf(dir_ + QStringLiteral("/y.PdF"), 1);
    const QString notes = writeFile(dir_ + QStringLiteral("/notes.txt"), "text");

    // An empty list stands for a cancelled panel: no rows are added and convert stays disabled.
    addFiles(*w, {});  // cancelled panel
    QCOMPARE(w->model()->rowCount(), 0);
    QVERIFY(!child<QPushButton>(*w, "convert")->isEnabled());

    // notes.txt is left out while a repeated file is kept, so the rows are a, b, a in the order
    // given.
    addFiles(*w, {a, notes, b, a});
    QCOMPARE(w->model()->rowCount(), 3);  // the same file twice gives two rows
    QCOMPARE(cell(*w, 0, "Name"), a);
    QCOMPARE(cell(*w, 1, "Name"), b);
    QCOMPARE(cell(*w, 2, "Name"), a);
    // A fresh row is a QVariantMap with encrypt "0", empty range and Progress, and icons under the
    // keys p and set.
    const QVariantMap &row = w->model()->row(0);
    QCOMPARE(row.value(QStringLiteral("encrypt")).toString(), QStringLiteral("0"));
    QCOMPARE(row.value(QStringLiteral("range")).toString(), QString());
    QCOMPARE(row.value(QStringLiteral("Progress")).toString(), QString());
    QVERIFY(!row.contains(QStringLiteral("pptxpath")));  // only drops set it
    QVERIFY(!row.value(QStringLiteral("p")).value<QIcon>().isNull());
    QVERIFY(!row.value(QStringLiteral("set")).value<QIcon>().isNull());
    for (const char *on : {"convert", "removebtn", "clearbtn"}) QVERIFY2(child<QPushButton>(*w, on)->isEnabled(), on);
    const QStringList log = logLines();
    QVERIFY(log.last().endsWith(QStringLiteral("add files success")));

    // A progress cell of a row never converted opens nothing.
    QVERIFY(w->shouldTrackCell(FileTableModel::kProgressColumn, 0));
    QVERIFY(opened_.isEmpty());
    // A lock cell of an open file opens the PDF.
    w->shouldTrackCell(FileTableModel::kLockColumn, 1);
    QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(b)});
  }

  void dropAddsOnlyPdfFiles() {
    auto w = makeWindow();
    const QString upper = writePdf(dir_ + QStringLiteral("/A.PDF"), 1);
    const QString mixed = writePdf(dir_ + QStringLiteral("/b.Pdf"), 1);
    const QString notes = writeFile(dir_ + QStringLiteral("/notes.txt"), "text");
    // A folder whose name ends in .pdf must be skipped just like the text file.
    QDir().mkpath(dir_ + QStringLiteral("/folder.pdf"));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));

    // Through the view, as a drop from a file manager.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(upper), QUrl::fromLocalFile(mixed), QUrl::fromLocalFile(notes),
                  QUrl::fromLocalFile(dir_ + QStringLiteral("/folder.pdf"))});
    QWidget *viewport = child<QTableView>(*w, "m_tableView")->viewport();
    const QPoint at = viewport->rect().center();
    // The enter event goes first, then the drop, in the order a real drag produces them, both sent
    // to the viewport that receives drops.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);

    // Only the two real PDF files become rows, in the order of the URLs.
    QCOMPARE(w->model()->rowCount(), 2);
    QCOMPARE(cell(*w, 0, "Name"), upper);
    QCOMPARE(cell(*w, 1, "Name"), mixed);
    // Rows added by a drop carry a pptxpath key holding an empty string, unlike rows added through
    // the panel.
    QVERIFY(w->model()->row(0).contains(QStringLiteral("pptxpath")));
    QCOMPARE(cell(*w, 0, "pptxpath"), QString());
    QStringList log = logLines();
    // A drop writes a begin line and then a success line as the last two lines of the log.
    QVERIFY(log[log.size() - 2].endsWith(QStringLiteral("add files begin from drop")));
    QVERIFY(log.last().endsWith(QStringLiteral("add files success")));
    QVERIFY(child<QPushButton>(*w, "convert")->isEnabled());

    // Rows dragged within the table and dropped back add nothing.
    std::unique_ptr<QMimeData> rows(w->model()->mimeData({w->model()->index(0, 1), w->model()->index(1, 1)}));
    // The table's own rows fed back as a move drop are reported as handled, yet the row count
    // stays at 2.
    QVERIFY(w->model()->dropMimeData(rows.get(), Qt::MoveAction, -1, -1, w->model()->index(0, 1)));
    QCOMPARE(w->model()->rowCount(), 2);
  }

  void dropOfOnlyAFolderOnEmptyTable() {
    auto w = makeWindow();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dir_)});
    // acceptDrop accepts a drop holding only a folder even though it adds no row, and logs an
    // error line.
    QVERIFY(w->acceptDrop(&mime));
    QCOMPARE(w->model()->rowCount(), 0);
    QVERIFY(logLines().last().endsWith(QStringLiteral("add files error")));
    QVERIFY(child<QPushButton>(*w, "convert")->isEnabled());
    // Convert then does nothing on the empty table.
    bool asked = false;
    // Records whether a folder was asked for; on an empty table Conver must return before calling
    // it and start no batch.
    w->chooseFolder = [&]() {
      asked = true;
      return QString();
    };
    w->Conver();
    QVERIFY(!asked);
    QVERIFY(!w->isBatchRunning());
  }

  void removeTakesFirstSelectedAndClearEmpties() {
    auto w = makeWindow();
    QStringList files;
    for (int i = 0; i < 4; ++i) files << writePdf(dir_ + QStringLiteral("/f%1.pdf").arg(i), 1);
    addFiles(*w, files);
    QTableView *table = child<QTableView>(*w, "m_tableView");
    // Rows 3, 1 and 2 are selected in that order. removeEntry removes a single row, and the names
    // left (files[0], then files[2]) show it was row 1, the lowest selected index, not the one
    // selected first.
    table->selectionModel()->select(w->model()->index(3, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->selectionModel()->select(w->model()->index(1, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->selectionModel()->select(w->model()->index(2, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w->removeEntry();
    QCOMPARE(w->model()->rowCount(), 3);
    QCOMPARE(cell(*w, 0, "Name"), files[0]);
    QCOMPARE(cell(*w, 1, "Name"), files[2]);

    table->clearSelection();
    w->removeEntry();  // nothing selected
    QCOMPARE(w->model()->rowCount(), 3);

    // clear_record empties the table and disables convert, remove and clear again.
    w->clear_record();
    QCOMPARE(w->model()->rowCount(), 0);
    for (const char *off : {"convert", "removebtn", "clearbtn"})
      QVERIFY2(!child<QPushButton>(*w, off)->isEnabled(), off);
  }

  void lockCellAndPasswordSheet() {
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const QString locked = lockedCopy();
    addFiles(*w, {plainPdf(), locked});
    // The encrypt code is "0" for an open file and "1" for a locked one; an unlocked row later
    // reads "2".
    QCOMPARE(cell(*w, 0, "encrypt"), QStringLiteral("0"));
    QCOMPARE(cell(*w, 1, "encrypt"), QStringLiteral("1"));

    // The range cell of a locked row does nothing.
    QVERIFY(w->shouldTrackCell(FileTableModel::kRangeColumn, 1));
    QVERIFY(!w->rangeSheet()->isVisible());

    // A click on the lock cell opens the sheet.
    QTableView *table = child<QTableView>(*w, "m_tableView");
    // A real mouse click at the centre of the lock cell, so the view's own click handling is
    // covered and not only shouldTrackCell.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(w->model()->index(1, FileTableModel::kLockColumn)).center());
    PasswordSheet *sheet = w->passwordSheet();
    QVERIFY(sheet->isVisible());
    QVERIFY(sheet->isModal());
    QCOMPARE(sheet->pwowner->echoMode(), QLineEdit::Password);
    QCOMPARE(sheet->pwuser->echoMode(), QLineEdit::Password);
    // strCurName records the file the open sheet belongs to.
    QCOMPARE(w->strCurName, locked);

    // Wrong passwords: fields emptied, sheet stays, row stays locked.
    sheet->pwowner->setText(QStringLiteral("nope"));
    sheet->pwuser->setText(QStringLiteral("wrong"));
    sheet->okButton->click();
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->pwowner->text(), QString());
    QCOMPARE(sheet->pwuser->text(), QString());
    QCOMPARE(cell(*w, 1, "encrypt"), QStringLiteral("1"));

    // Cancel leaves the row locked and empties the fields.
    sheet->pwuser->setText(QStringLiteral("typed"));
    sheet->cancelButton->click();
    QVERIFY(!sheet->isVisible());
    QCOMPARE(sheet->pwuser->text(), QString());
    QCOMPARE(cell(*w, 1, "encrypt"), QStringLiteral("1"));

    // The right user password unlocks the row and keeps it; the sheet closes empty.
    w->shouldTrackCell(FileTableModel::kLockColumn, 1);
    QVERIFY(sheet->isVisible());
    sheet->pwuser->setText(QStringLiteral("test"));
    sheet->okButton->click();
    QVERIFY(!sheet->isVisible());
    QCOMPARE(sheet->pwuser->text(), QString());
    QCOMPARE(cell(*w, 1, "encrypt"), QStringLiteral("2"));
    // The user password is kept in the row's user key; ower stays empty since only the user field
    // was filled.
    QCOMPARE(cell(*w, 1, "user"), QStringLiteral("test"));
    QCOMPARE(cell(*w, 1, "ower"), QString());
    // Passwords are never shown by the table.
    for (int column = 0; column < FileTableModel::kColumnCount; ++column)
      for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)})
        QVERIFY(!w->model()->data(w->model()->index(1, column), role).toString().contains(QStringLiteral("test")) ||
                column == FileTableModel::kNameColumn);
    // Only the password as a whole word counts in the log, so longer words containing the same
    // letters do not fail the test.
    for (const QString &line : logLines()) QVERIFY(!line.contains(QRegularExpression(QStringLiteral("\\btest\\b"))));
    // QSettings uses the organisation and application names set by setUpEnvironment, so this reads
    // the test's own settings; no value may equal the password.
    QSettings settings;
    for (const QString &key : settings.allKeys()) QVERIFY(settings.value(key).toString() != QStringLiteral("test"));

    // Unlocked, the range cell opens the page-range sheet with the document's page count;
    // the lock cell now opens the PDF itself.
    QVERIFY(w->shouldTrackCell(FileTableModel::kRangeColumn, 1));
    QVERIFY(w->rangeSheet()->isVisible());
    // Opening the range sheet sets nTotalPages; the sheet shows that count and the file name
    // without its folder.
    QVERIFY(w->nTotalPages > 0);
    QCOMPARE(w->rangeSheet()->totalpages->text(), QString::number(w->nTotalPages));
    QCOMPARE(w->rangeSheet()->pdfname->text(), QStringLiteral("locked.pdf"));
    // setsr_cancel closes the range sheet before the lock cell is used again.
    w->setsr_cancel();
    w->shouldTrackCell(FileTableModel::kLockColumn, 1);
    QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(locked)});
  }

  void lockTest() {
    auto w = makeWindow();
    const QString locked = lockedCopy();
    // IsPassWord returns true while the passwords given fail to open the file, as with both empty
    // or with near misses; only the right password in the third argument makes it false.
    QVERIFY(w->IsPassWord(locked, QString(), QString()));
    QVERIFY(!w->IsPassWord(locked, QString(), QStringLiteral("test")));
    QVERIFY(w->IsPassWord(locked, QStringLiteral("test "), QStringLiteral("tes")));
    // A missing file is not locked.
    QVERIFY(!w->IsPassWord(dir_ + QStringLiteral("/missing.pdf"), QString(), QString()));
  }

  void rangeCellOfDeletedOrDamagedFileOpensNothing() {
    auto w = makeWindow();
    const QString gone = writePdf(dir_ + QStringLiteral("/gone.pdf"), 2);
    const QString empty = dir_ + QStringLiteral("/empty.pdf");
    QFile::copy(corpusFile(QStringLiteral("realworld/empty.pdf")), empty);
    addFiles(*w, {gone, empty});
    QFile::remove(gone);
    // A deleted file and a damaged corpus file both make the range cell return false without
    // opening the sheet, and the damaged one is not marked as locked.
    QVERIFY(!w->shouldTrackCell(FileTableModel::kRangeColumn, 0));
    QVERIFY(!w->shouldTrackCell(FileTableModel::kRangeColumn, 1));
    QVERIFY(!w->rangeSheet()->isVisible());
    QCOMPARE(cell(*w, 1, "encrypt"), QStringLiteral("0"));
  }

  void helpOpensTheShippedGuideAndFeedbackNeedsAnAddress() {
    auto w = makeWindow();
    QAction *feedback = child<QAction>(*w, "actionFeedback");
    // With no FeedbackURL setting, Feedback is disabled and goFeedback opens nothing, while help
    // falls back to help.html in the resource folder; canonical paths make the comparison ignore
    // links and relative parts.
    QVERIFY(!feedback->isEnabled());
    w->goFeedback();
    QVERIFY(opened_.isEmpty());
    w->goOnlinehelp();
    QCOMPARE(opened_.size(), 1);
    QVERIFY(opened_[0].isLocalFile());
    QCOMPARE(QFileInfo(opened_[0].toLocalFile()).canonicalFilePath(),
             QFileInfo(QStringLiteral(QUORBEL_RESOURCE_DIR "/help.html")).canonicalFilePath());

    // Both addresses are settings; Feedback is offered once it has one.
    QSettings().setValue(QStringLiteral("OnlineHelpURL"), QStringLiteral("https://help.example.net/q"));
    QSettings().setValue(QStringLiteral("FeedbackURL"), QStringLiteral("mailto:team@example.net"));
    // A window built after both settings are written offers Feedback and opens the two set
    // addresses, help first and then feedback.
    auto configured = makeWindow();
    QVERIFY(child<QAction>(*configured, "actionFeedback")->isEnabled());
    opened_.clear();
    configured->goOnlinehelp();
    configured->goFeedback();
    QCOMPARE(opened_, (QList<QUrl>{QUrl(QStringLiteral("https://help.example.net/q")),
                                   QUrl(QStringLiteral("mailto:team@example.net"))}));
    // Removed again so later tests start with the default help and no feedback address.
    QSettings().remove(QStringLiteral("OnlineHelpURL"));
    QSettings().remove(QStringLiteral("FeedbackURL"));

    QString aboutText;
    // showAbout receives a title and a text; the text must name the application set by
    // setUpEnvironment.
    w->showAbout = [&](const QString &, const QString &text) { aboutText = text; };
    w->openAboutPanel();
    QVERIFY(aboutText.contains(QCoreApplication::applicationName()));
  }

  void shippedGuideSaysWhatTheReadmeSays() {
    // The steps of the README's "Using it", with the Markdown and HTML taken away.
    auto plain = [](QString text) {
      text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
      text.remove(QLatin1Char('`'));
      return text.simplified();
    };
    QFile readme(QStringLiteral(QUORBEL_TEST_DIR "/../README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString markdown = QString::fromUtf8(readme.readAll());
    // The section runs from its heading up to the next level-two heading; the search for the end
    // starts past the section's own first character.
    const int from = markdown.indexOf(QStringLiteral("## Using it"));
    const int to = markdown.indexOf(QStringLiteral("\n## "), from + 1);
    QVERIFY(from >= 0 && to > from);
    // Splits at numbered-list markers; "## Using it\n1. Add\n2. Convert" gives the heading piece,
    // "Add" and "Convert", and the heading piece is dropped next.
    QStringList steps = markdown.mid(from, to - from).split(QRegularExpression(QStringLiteral("\n\\d+\\. ")));
    steps.removeFirst();
    QFile html(QStringLiteral(QUORBEL_RESOURCE_DIR "/help.html"));
    QVERIFY(html.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(html.readAll());
    QStringList items;
    // The lazy match with DotMatchesEverythingOption takes each list item on its own, even one
    // spread over several lines.
    QRegularExpression item(QStringLiteral("<li>(.*?)</li>"), QRegularExpression::DotMatchesEverythingOption);
    for (auto it = item.globalMatch(page); it.hasNext();) items << plain(it.next().captured(1));
    QCOMPARE(items.size(), steps.size());
    for (int i = 0; i < steps.size(); ++i) QCOMPARE(items[i], plain(steps[i]));
  }

  void passwordSheetNamesItsFile() {
    auto w = makeWindow();
    const QString first = lockedCopy();
    const QString second = dir_ + QStringLiteral("/second locked.pdf");
    QVERIFY(QFile::copy(first, second));
    addFiles(*w, {first, second});
    PasswordSheet *sheet = w->passwordSheet();
    // Visiting rows 1, 0 and 1 makes the label change back and forth, so a sheet that kept its
    // first name would fail; the second name also contains a space.
    for (int row : {1, 0, 1}) {
      w->shouldTrackCell(FileTableModel::kLockColumn, row);
      QVERIFY(sheet->isVisible());
      QCOMPARE(sheet->pdfname->text(), QFileInfo(row == 0 ? first : second).fileName());
      sheet->cancelButton->click();
    }
  }

  void returnAndSpaceActOnTheCurrentCell() {
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    addFiles(*w, {plainPdf(), lockedCopy()});
    QTableView *table = child<QTableView>(*w, "m_tableView");
    table->setFocus();
    struct Case {
      int row;
      int column;
      Qt::Key key;
      QDialog *opens;
    };
    // Return, Space and keypad Enter on a cell act as a click; keypad Enter is sent with
    // KeypadModifier as a keypad sends it, and reject closes each sheet before the next case.
    const Case cases[] = {
        {1, FileTableModel::kLockColumn, Qt::Key_Return, w->passwordSheet()},
        {1, FileTableModel::kLockColumn, Qt::Key_Space, w->passwordSheet()},
        {0, FileTableModel::kRangeColumn, Qt::Key_Space, w->rangeSheet()},
        {0, FileTableModel::kRangeColumn, Qt::Key_Enter, w->rangeSheet()},
    };
    for (const Case &c : cases) {
      table->setCurrentIndex(w->model()->index(c.row, c.column));
      QTest::keyClick(table, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
      QVERIFY(c.opens->isVisible());
      c.opens->reject();
    }
    // On an open file's lock cell Return opens the PDF, as a click does; the name cell does nothing.
    table->setCurrentIndex(w->model()->index(0, FileTableModel::kLockColumn));
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(cell(*w, 0, "Name"))});
    // Return on a name cell opens no sheet.
    table->setCurrentIndex(w->model()->index(1, FileTableModel::kNameColumn));
    QTest::keyClick(table, Qt::Key_Return);
    QVERIFY(!w->passwordSheet()->isVisible());
  }

  void tabMovesBetweenTheTableAndTheButtons() {
    auto w = makeWindow();
    w->show();
    // Waits for the window to be active, not just exposed, since Tab moves focus only in the
    // active window.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    addFiles(*w, {plainPdf(), lockedCopy()});
    QTableView *table = child<QTableView>(*w, "m_tableView");
    table->setFocus();
    table->setCurrentIndex(w->model()->index(0, FileTableModel::kLockColumn));
    QCOMPARE(QApplication::focusWidget(), table);
    // Forward from the table through every enabled control and round to the table again.
    QList<QWidget *> visited;
    // Tabs at most 30 times, stopping once focus comes back to the table, so a broken focus chain
    // ends the loop instead of running forever.
    for (int i = 0; i < 30 && (visited.isEmpty() || visited.last() != table); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      visited << QApplication::focusWidget();
    }
    QCOMPARE(visited.first(), child<QWidget>(*w, "addfile"));
    QCOMPARE(visited.last(), table);
    for (const char *name : {"removebtn", "clearbtn", "preview", "matrixword", "matrixtxt", "browse", "open", "convert"})
      QVERIFY2(visited.contains(child<QWidget>(*w, name)), name);
    // Focus passing through the table leaves its current cell unchanged.
    QCOMPARE(table->currentIndex(), w->model()->index(0, FileTableModel::kLockColumn));
    // Shift+Tab goes back the same way.
    QTest::keyClick(table, Qt::Key_Backtab, Qt::ShiftModifier);
    // Backtab from the table goes to the control visited just before it, and one Tab returns to
    // the table.
    QCOMPARE(QApplication::focusWidget(), visited[visited.size() - 2]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), table);
  }

  void progressColumnTakesTheRoomOfTheWindow() {
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    addFiles(*w, {plainPdf()});
    QTableView *table = child<QTableView>(*w, "m_tableView");
    // A long output name is put in the Progress cell; widths are read with QTRY because the header
    // sizes settle only after layout.
    const QString result = QStringLiteral("Annual report of the committee, final version(12).doc");
    w->model()->setValue(0, QStringLiteral("Progress"), result);
    auto progressWidth = [&]() { return table->horizontalHeader()->sectionSize(FileTableModel::kProgressColumn); };
    QTRY_VERIFY(progressWidth() > 0);
    const int narrow = progressWidth();
    // The default window fits a cancelled row's text.
    QVERIFY(narrow >= table->fontMetrics().horizontalAdvance(QStringLiteral("cancelled: 125 of 177 pages kept")) + 8);
    // Widening the window by 828 pixels must give the progress column at least 300 of them.
    w->resize(1600, 450);
    QTRY_VERIFY(progressWidth() >= narrow + 300);
    // Wide enough, a long output name is shown whole.
    QVERIFY(progressWidth() > table->fontMetrics().horizontalAdvance(result) + 12);
    // The name column keeps its share.
    QVERIFY(table->horizontalHeader()->sectionSize(FileTableModel::kNameColumn) >= progressWidth() - 1);
  }

  void buttonsHaveDistinctMnemonics() {
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Each window with its own keys: the main window with its menus, and each sheet.
    auto check = [](QWidget *window, QStringList texts) {
      for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(window) && !button->text().isEmpty()) texts << button->text();
      }
      QSet<QString> keys;
      for (const QString &text : texts) {
        const QString key = QKeySequence::mnemonic(text).toString();
        QVERIFY2(!key.isEmpty(), qPrintable(text + QStringLiteral(" has no mnemonic")));
        QVERIFY2(!keys.contains(key), qPrintable(text + QStringLiteral(" repeats ") + key));
        keys.insert(key);
      }
    };
    QStringList menus;
    for (QMenu *menu : w->findChildren<QMenu *>()) menus << menu->title();
    check(w.get(), menus);
    // Each sheet is checked on its own, since its keys act only inside it.
    check(w->passwordSheet(), {});
    check(w->rangeSheet(), {});

    // Alt with a button's letter presses it.
    int asked = 0;
    w->chooseFiles = [&]() {
      ++asked;
      return QStringList();
    };
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // Alt+A goes to the window handle, as the keyboard would send it, and must reach chooseFiles
    // once.
    QTest::keyClick(w->windowHandle(), Qt::Key_A, Qt::AltModifier);
    QTRY_COMPARE(asked, 1);  // the button animates its click first
  }

  void outputFolderIsShown() {
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QLabel *shown = child<QLabel>(*w, "savepath");
    // The tooltip holds the full output path without the trailing slash that strSavePath keeps.
    QCOMPARE(shown->toolTip() + QLatin1Char('/'), w->strSavePath);
    QVERIFY(!shown->text().isEmpty());
    const QString out = dir_ + QStringLiteral("/a folder with a rather long name for the label/out");
    QSignalSpy finished(w.get(), &Quorbel_AppDelegate::batchFinished);
    w->chooseFolder = [&]() { return out; };
    w->select_dir();  // an empty table: the batch ends at once
    // The count may already be 1 when the signal came at once; otherwise the test waits up to 30
    // seconds.
    QVERIFY(finished.count() == 1 || finished.wait(30000));
    QCOMPARE(shown->toolTip(), out);
    // Shortened to fit, the end of the path stays readable.
    QVERIFY(shown->text().endsWith(QStringLiteral("out")));
    // The shortened text must fit within the label's width, or within 40 pixels while the label is
    // narrower than that.
    QVERIFY(shown->fontMetrics().horizontalAdvance(shown->text()) <= std::max(shown->width(), 40));
  }

  void iconsHaveDoubleSizeImages() {
    auto w = makeWindow();
    const QString locked = lockedCopy();
    addFiles(*w, {plainPdf(), locked});
    // Unlocks row 1 through the sheet, calling its OK handler setpw_ok directly, so the row shows
    // the unlock icon.
    w->shouldTrackCell(FileTableModel::kLockColumn, 1);
    w->passwordSheet()->pwuser->setText(QStringLiteral("test"));
    w->setpw_ok();
    w->applicationDidFinishLaunching();
    struct Case {
      const char *what;
      QIcon icon;
      int size;
    };
    const Case cases[] = {
        {"normal", w->model()->value(0, QStringLiteral("p")).value<QIcon>(), 16},
        {"unlock", w->model()->value(1, QStringLiteral("p")).value<QIcon>(), 16},
        {"set", w->model()->value(0, QStringLiteral("set")).value<QIcon>(), 16},
        {"window", w->windowIcon(), 48},
    };
    for (const Case &c : cases) {
      // Each icon at device pixel ratio 2 must come out at twice its size and differ from the
      // small image scaled up, which shows a separate large image is drawn.
      const QImage sharp = c.icon.pixmap(QSize(c.size, c.size), 2.0).toImage();
      QVERIFY2(sharp.size() == QSize(2 * c.size, 2 * c.size), c.what);
      // Drawn at twice the size, not the small image scaled up.
      const QImage small = c.icon.pixmap(QSize(c.size, c.size), 1.0).toImage();
      QVERIFY2(small.size() == QSize(c.size, c.size), c.what);
      QVERIFY2(sharp.convertToFormat(QImage::Format_ARGB32) !=
                   small.scaled(2 * c.size, 2 * c.size).convertToFormat(QImage::Format_ARGB32),
               c.what);
    }
    addFiles(*w, {locked});
    // A locked file added after the launch gets a row icon that offers a 32 by 32 image.
    QVERIFY(w->model()->value(2, QStringLiteral("p")).value<QIcon>().availableSizes().contains(QSize(32, 32)));
  }


  // showErrorAlert is called on a worker thread: the alert must run on the main thread, and
  // callerWaited shows the worker had not yet returned when it ran, so the call blocks until the
  // alert is done.
  void coreAlertsShowOnTheMainThreadAndBlockTheCaller() {
    auto w = makeWindow();
    std::atomic<bool> returned{false};
    QThread *shownOn = nullptr;
    QString shown;
    bool callerWaited = false;
    w->showAlert = [&](const QString &message) {
      shownOn = QThread::currentThread();
      shown = message;
      callerWaited = !returned;
    };
    std::thread worker([&]() {
      platform::showErrorAlert("copy failed");
      returned = true;
    });
    // QTRY keeps the main event loop turning so the queued alert can run; joining the worker first
    // would block the main thread the alert is waiting for.
    QTRY_VERIFY_WITH_TIMEOUT(returned.load(), 10000);
    worker.join();
    QCOMPARE(shownOn, QThread::currentThread());
    QCOMPARE(shown, QStringLiteral("copy failed"));
    QVERIFY(callerWaited);
  }

  void openDirCreatesTheOutputFolder() {
    auto w = makeWindow();
    // open_dir makes the missing nested folders and hands the path, trailing slash included, to
    // openUrl.
    w->strSavePath = dir_ + QStringLiteral("/new/out/");
    w->open_dir();
    QVERIFY(QFileInfo(dir_ + QStringLiteral("/new/out")).isDir());
    QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(dir_ + QStringLiteral("/new/out/"))});
  }
};

// QTEST_MAIN builds the application object and runs every private slot, with init before each; the
// moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
