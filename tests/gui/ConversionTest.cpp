// Batches: output names, progress, cancel, locked and failed rows, guards while a batch
// runs, and closing the window during a batch.
#include <QAction>
#include <QDeadlineTimer>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

#include "ExportWord.h"
#include "GuiTestSupport.h"
#include "SheetDialogs.h"
#include "TestWorkClock.h"

using namespace guitest;

// Records every progress text each row shows, and runs a hook on each change.
class ProgressRecorder : public QObject {
public:
  // The recorder listens to the window's model directly, so it sees every dataChanged emission as
  // it happens. The window must outlive it, which holds in each test here, since the recorder is
  // declared after the window and so is destroyed first.
  explicit ProgressRecorder(Quorbel_AppDelegate &w) : w_(w) {
    connect(w.model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) {
              // A change spans the columns from from.column() to to.column(). It is skipped only
              // when that span lies wholly left or wholly right of the progress column, so a wide
              // change that includes it is still recorded.
              if (from.column() > FileTableModel::kProgressColumn || to.column() < FileTableModel::kProgressColumn)
                return;
              for (int row = from.row(); row <= to.row(); ++row) {
                const QString text = cell(w_, row, "Progress");
                // Empty text is not recorded: a row emptied at a batch's start adds nothing, and a
                // row that never shows text has no key at all, which the tests check with
                // contains().
                if (text.isEmpty()) continue;
                // operator[] creates the row's list on its first text; texts stay in the order the
                // row showed them, repeats included.
                shown[row] << text;
                // The hook runs inside the dataChanged handler, before the next row of the span is
                // read, so a test can act at an exact progress step; a null hook is skipped.
                if (hook) hook(row, text);
              }
            });
  }
  // Keys are model row numbers, not files; a row added by a drop during a batch takes the next
  // number.
  QMap<int, QStringList> shown;
  std::function<void(int row, const QString &text)> hook;

private:
  Quorbel_AppDelegate &w_;
};

// Root writes into read-only folders: while this lives, the calling thread and the threads
// it starts do without that power, so a folder's permissions bind as for any user.
class WithoutOverridingPermissions {
public:
  // Construction drops the two permission-override capabilities from the thread's effective set;
  // destruction asks for them back, limited to what the permitted set still holds.
  WithoutOverridingPermissions() { set(false); }
  ~WithoutOverridingPermissions() { set(true); }

private:
  // The version 3 header reads and writes two 32-bit words per set, so cap / 32 picks the word and
  // cap % 32 the bit within it. A header pid of 0 means the calling thread. If reading the sets
  // fails, nothing is changed.
  static void set(bool on) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
      const unsigned bit = 1u << (cap % 32);
      // Turning on copies the bit from the permitted set, so a thread that never held the
      // capability does not gain it; turning off clears the bit whatever it was.
      if (on)
        data[cap / 32].effective |= data[cap / 32].permitted & bit;
      else
        data[cap / 32].effective &= ~bit;
    }
    // The result of capset is not checked; the read-only test confirms the effect itself by trying
    // to open a probe file.
    syscall(SYS_capset, &header, data);
  }
};

// The UTF-16 text of a written text file.
static QString textFileContent(const QString &path) {
  // An unreadable or missing file gives an empty string, which every contains() check on it then
  // fails.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  const QByteArray bytes = file.readAll();
  // Bytes are read as UTF-16 units in host order, two bytes per unit; an odd trailing byte is
  // dropped, e.g. 11 bytes give 5 units.
  return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
}

// Each test builds its own window, feeds it generated or corpus PDFs, runs a batch and checks the
// table cells, the output folder, the log and the work directory; hooks on the progress recorder
// or on the quit question act at chosen moments of the batch.
class ConversionTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  // Set by init() to a fresh caseN folder under home_ before every test function and every data
  // row, so names such as x.doc never meet the outputs of an earlier case.
  QString dir_;
  // URLs the window asked to open; makeWindow routes openUrl here so nothing is launched, and
  // init() empties it for each case.
  QList<QUrl> opened_;

  // Alerts go to the test log as warnings instead of being shown. The unique_ptr lets a test
  // destroy the window in the middle of a batch with reset().
  std::unique_ptr<Quorbel_AppDelegate> makeWindow() {
    auto w = std::make_unique<Quorbel_AppDelegate>();
    w->openUrl = [this](const QUrl &url) { opened_ << url; };
    w->showAlert = [](const QString &message) { qWarning("alert: %s", qPrintable(message)); };
    return w;
  }
  template <class T>
  static T *child(Quorbel_AppDelegate &w, const char *name) {
    T *found = w.findChild<T *>(QString::fromLatin1(name));
    // qFatal ends the whole run: a QVERIFY here would only return from this helper, and every
    // caller uses the pointer at once.
    if (!found) qFatal("no child %s", name);
    return found;
  }
  // QVERIFY in a helper returns from the helper only, so a failure here is recorded but the
  // calling test goes on. Idle means no batch, the shared cancel flag and the window's request
  // both cleared, the six commands enabled and Cancel disabled.
  static void checkIdle(Quorbel_AppDelegate &w) {
    QVERIFY(!w.isBatchRunning());
    QVERIFY(!Quorbel_AppDelegate::cancelDefault());
    QVERIFY(!w.isCancelRequested());
    for (const char *on : {"convert", "addfile", "removebtn", "clearbtn", "browse", "open"})
      QVERIFY2(child<QPushButton>(w, on)->isEnabled(), on);
    QVERIFY(!child<QPushButton>(w, "btncancel")->isEnabled());
  }
  static QString tooltip(Quorbel_AppDelegate &w, int row) {
    // The reason for a row's result is kept as the progress cell's tooltip, not as its text.
    return w.model()->data(w.model()->index(row, FileTableModel::kProgressColumn), Qt::ToolTipRole).toString();
  }
  static QStringList leftoverTempFolders() {
    // No tmpimg* entry may remain in the work directory after a batch, whether it finished, was
    // cancelled or was cut short by destroying the window.
    return QDir(QString::fromStdString(getWorkDir())).entryList({QStringLiteral("tmpimg*")}, QDir::AllEntries);
  }
  // relative may name subfolders, as "a/x.pdf" does, so that two inputs can share one file name.
  QString pdf(const QString &relative, int pages) { return writePdf(dir_ + QLatin1Char('/') + relative, pages); }

private slots:
  // Runs once before all tests; the environment is based on home_, which lives as long as the test
  // object.
  void initTestCase() { setUpEnvironment(home_); }
  void init() {
    opened_.clear();
    // The counter is static, so it keeps counting across test functions and data rows. Only dir_
    // itself is created here; output folders under it are left to each batch.
    static int n = 0;
    dir_ = home_.filePath(QStringLiteral("case%1").arg(++n));
    QDir().mkpath(dir_);
  }

  void wordBatchGivesUniqueNamesAndProgress() {
    auto w = makeWindow();
    ProgressRecorder progress(*w);
    addFiles(*w, {pdf(QStringLiteral("a/x.pdf"), 3), pdf(QStringLiteral("b/x.pdf"), 2)});
    const QString out = dir_ + QStringLiteral("/out/nested");  // created by the batch
    QVERIFY(runBatch(*w, out));
    checkIdle(*w);
    // The saved path is the chosen folder with a slash appended, even for a folder the batch had
    // to create.
    QCOMPARE(w->strSavePath, out + QLatin1Char('/'));
    QCOMPARE(cell(*w, 0, "Progress"), QStringLiteral("x.doc"));
    // Both inputs are named x.pdf, so the second output gets (1) rather than overwriting the
    // first.
    QCOMPARE(cell(*w, 1, "Progress"), QStringLiteral("x(1).doc"));
    // The percent steps split 90% evenly over the pages: 90 / 3 = 30 for the three-page file and
    // 90 / 2 = 45 for the two-page one, and the output name takes the place of a final step.
    QCOMPARE(progress.shown[0], (QStringList{"0%", "30%", "60%", "90%", "x.doc"}));
    QCOMPARE(progress.shown[1], (QStringList{"0%", "45%", "90%", "x(1).doc"}));
    QCOMPARE(cell(*w, 0, "pptxpath"), out + QStringLiteral("/x.doc"));
    QVERIFY(QFileInfo(out + QStringLiteral("/x.doc")).size() > 0);
    // The file named .doc holds RTF text, so its first bytes are the RTF header.
    QFile rtf(out + QStringLiteral("/x(1).doc"));
    QVERIFY(rtf.open(QIODevice::ReadOnly));
    QVERIFY(rtf.readAll().startsWith("{\\rtf"));

    // A second batch never overwrites; every row's progress is emptied at its start.
    QVERIFY(runBatch(*w, out));
    // x.doc and x(1).doc already exist, so the numbering goes on to (2) and (3).
    QCOMPARE(cell(*w, 0, "Progress"), QStringLiteral("x(2).doc"));
    QCOMPARE(cell(*w, 1, "Progress"), QStringLiteral("x(3).doc"));
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/x(3).doc")));

    // A click on a finished row's progress cell opens its output.
    w->shouldTrackCell(FileTableModel::kProgressColumn, 1);
    QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(out + QStringLiteral("/x(3).doc"))});
    QVERIFY(leftoverTempFolders().isEmpty());
  }

  void textBatchHonoursThePageList() {
    auto w = makeWindow();
    addFiles(*w, {pdf(QStringLiteral("t.pdf"), 3)});
    // "2," is a page list with a trailing comma that names page 2 only, out of three.
    w->model()->setValue(0, QStringLiteral("range"), QStringLiteral("2,"));
    child<QRadioButton>(*w, "matrixtxt")->click();
    QVERIFY(runBatch(*w, dir_ + QStringLiteral("/out")));
    QCOMPARE(cell(*w, 0, "Progress"), QStringLiteral("t.txt"));
    QFile text(dir_ + QStringLiteral("/out/t.txt"));
    QVERIFY(text.open(QIODevice::ReadOnly));
    const QByteArray bytes = text.readAll();
    const QString content = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()),
                                               bytes.size() / 2);
    QVERIFY2(content.contains(QStringLiteral("Page 2 of the test")), qPrintable(content));
    QVERIFY(!content.contains(QStringLiteral("Page 1")));
    QVERIFY(!content.contains(QStringLiteral("Page 3")));
  }

  void cancelDuringSecondOfThreeRows() {
    auto w = makeWindow();
    ProgressRecorder progress(*w);
    addFiles(*w, {pdf(QStringLiteral("r1.pdf"), 2), pdf(QStringLiteral("r2.pdf"), 3), pdf(QStringLiteral("r3.pdf"), 2)});
    child<QRadioButton>(*w, "matrixtxt")->click();
    // The hook clicks Cancel as row 1 shows its first step, while its first page is under way.
    progress.hook = [&](int row, const QString &text) {
      if (row == 1 && text == QLatin1String("0%")) {
        QVERIFY(child<QPushButton>(*w, "btncancel")->isEnabled());
        child<QPushButton>(*w, "btncancel")->click();
      }
    };
    QVERIFY(runBatch(*w, dir_ + QStringLiteral("/out")));
    QCOMPARE(cell(*w, 0, "Progress"), QStringLiteral("r1.txt"));
    // The page under way when Cancel came is finished and kept: one of three.
    QCOMPARE(cell(*w, 1, "Progress"), QStringLiteral("cancelled: 1 of 3 pages kept"));
    QCOMPARE(cell(*w, 2, "Progress"), QString());
    // "cancel" shows while the row winds down, before its final result replaces it.
    QCOMPARE(progress.shown[1], (QStringList{"0%", "cancel", "cancelled: 1 of 3 pages kept"}));
    // Row 2 never showed any text, so it has no entry at all.
    QVERIFY(!progress.shown.contains(2));
    // The cancelled text file keeps the page converted before the cancel; no later row ran.
    QVERIFY(QFileInfo::exists(dir_ + QStringLiteral("/out/r1.txt")));
    QVERIFY(textFileContent(dir_ + QStringLiteral("/out/r2.txt")).contains(QStringLiteral("Page 1 of the test")));
    QVERIFY(!QFileInfo::exists(dir_ + QStringLiteral("/out/r3.txt")));
    // A cancelled row records no output path even though its text file stays, so a click on it
    // opens nothing.
    QCOMPARE(cell(*w, 1, "pptxpath"), QString());
    checkIdle(*w);
    QVERIFY(leftoverTempFolders().isEmpty());
  }

  void lockedRowShowsErrorWhileNextConverts() {
    auto w = makeWindow();
    ProgressRecorder progress(*w);
    const QString locked = dir_ + QStringLiteral("/locked.pdf");
    QVERIFY(QFile::copy(corpusFile(QStringLiteral("realworld/password-example.pdf")), locked));
    addFiles(*w, {locked, pdf(QStringLiteral("open.pdf"), 1)});
    child<QRadioButton>(*w, "matrixtxt")->click();
    QVERIFY(runBatch(*w, dir_ + QStringLiteral("/out")));
    // Every text row 0 showed is "error"; it never showed a percentage.
    for (const QString &text : progress.shown[0]) QCOMPARE(text, QStringLiteral("error"));
    QCOMPARE(cell(*w, 1, "Progress"), QStringLiteral("open.txt"));
    QVERIFY(!QFileInfo::exists(dir_ + QStringLiteral("/out/locked.txt")));

    // Unlocked through the sheet, the same row converts with its password.
    w->shouldTrackCell(FileTableModel::kLockColumn, 0);
    w->passwordSheet()->pwuser->setText(QStringLiteral("test"));
    w->setpw_ok();
    QCOMPARE(cell(*w, 0, "encrypt"), QStringLiteral("2"));
    QVERIFY(runBatch(*w, dir_ + QStringLiteral("/out")));
    QCOMPARE(cell(*w, 0, "Progress"), QStringLiteral("locked.txt"));
    // More than two bytes, so more than one UTF-16 unit of text was written.
    QVERIFY(QFileInfo(dir_ + QStringLiteral("/out/locked.txt")).size() > 2);
  }

  void failedRowShowsErrorAndLeavesNothing() {
    auto w = makeWindow();
    const QString gone = pdf(QStringLiteral("gone.pdf"), 1);
    const QString damaged = dir_ + QStringLiteral("/empty.pdf");
    QVERIFY(QFile::copy(corpusFile(QStringLiteral("realworld/empty.pdf")), damaged));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(gone), QUrl::fromLocalFile(damaged)});
    // Dropped files join the table like added ones; gone.pdf is deleted only after it is in the
    // table, so the batch meets a missing file.
    w->acceptDrop(&mime);
    QFile::remove(gone);
    QVERIFY(runBatch(*w, dir_ + QStringLiteral("/out")));
    QCOMPARE(cell(*w, 0, "Progress"), QStringLiteral("error"));
    QCOMPARE(cell(*w, 1, "Progress"), QStringLiteral("error"));
    QCOMPARE(cell(*w, 0, "pptxpath"), QString());
    // Neither failed row left anything in the output folder.
    QVERIFY(QDir(dir_ + QStringLiteral("/out")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // A click on a failed row's progress cell opens nothing.
    w->shouldTrackCell(FileTableModel::kProgressColumn, 0);
    QVERIFY(opened_.isEmpty());
  }

  void pathTooLongForTheRecordIsError() {
    auto w = makeWindow();
    addFiles(*w, {pdf(QStringLiteral("long.pdf"), 1)});
    QString out = dir_;
    while (out.size() < 1100) out += QLatin1Char('/') + QString(200, QLatin1Char('d'));
    QVERIFY(runBatch(*w, out));
    QCOMPARE(cell(*w, 0, "Progress"), QStringLiteral("error"));
    // The row fails, and no file appears under the long path.
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/long.doc")));
    checkIdle(*w);
  }

  void oneFormatForTheWholeBatch() {
    auto w = makeWindow();
    // The window is shown and made active so that Alt+T reaches its mnemonic.
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    ProgressRecorder progress(*w);
    addFiles(*w, {pdf(QStringLiteral("geo1.pdf"), 2), pdf(QStringLiteral("geo2.pdf"), 1),
                  pdf(QStringLiteral("geo3.pdf"), 1)});
    QRadioButton *word = child<QRadioButton>(*w, "matrixword");
    QRadioButton *text = child<QRadioButton>(*w, "matrixtxt");
    int tries = 0;
    progress.hook = [&](int row, const QString &shown) {
      // Row 0 is skipped, so the hook acts only as rows 1 and 2 start: two tries.
      if (shown != QLatin1String("0%") || row == 0) return;
      ++tries;
      // Both format choices stay disabled for the whole batch.
      QVERIFY(!word->isEnabled());
      QVERIFY(!text->isEnabled());
      // Alt+T, a click and the action itself all leave the batch's format alone.
      QTest::keyClick(w->windowHandle(), Qt::Key_T, Qt::AltModifier);
      text->click();
      w->radio_text();
      // A mnemonic clicks once its button has shown itself pressed for a moment.
      QTRY_VERIFY(!text->isDown());
      // nFormat stays 1, the value the Word choice gives; after the batch Alt+T gives 0, the text
      // choice.
      QCOMPARE(w->nFormat, 1);
      QVERIFY(word->isChecked());
      QVERIFY(!text->isChecked());
    };
    QVERIFY(runBatch(*w, dir_ + QStringLiteral("/out")));
    // Rows 1 and 2 of the three files started, so the hook tried twice.
    QCOMPARE(tries, 2);
    // Every file is a Word file, and the finished rows kept their results.
    QCOMPARE(cell(*w, 0, "Progress"), QStringLiteral("geo1.doc"));
    QCOMPARE(cell(*w, 1, "Progress"), QStringLiteral("geo2.doc"));
    QCOMPARE(cell(*w, 2, "Progress"), QStringLiteral("geo3.doc"));
    QCOMPARE(QDir(dir_ + QStringLiteral("/out")).entryList(QDir::Files),
             (QStringList{"geo1.doc", "geo2.doc", "geo3.doc"}));
    // The choices come back at the end of the batch.
    QVERIFY(word->isEnabled());
    QVERIFY(text->isEnabled());
    // With the batch over, the mnemonic works again; QTRY_COMPARE lets its pressed moment pass
    // first.
    QTest::keyClick(w->windowHandle(), Qt::Key_T, Qt::AltModifier);
    QTRY_COMPARE(w->nFormat, 0);
    QVERIFY(text->isChecked());
  }

  void commandsAreGuardedWhileABatchRuns() {
    auto w = makeWindow();
    ProgressRecorder progress(*w);
    addFiles(*w, {pdf(QStringLiteral("g1.pdf"), 2), pdf(QStringLiteral("g2.pdf"), 1)});
    const QString late = pdf(QStringLiteral("late.pdf"), 1);
    child<QRadioButton>(*w, "matrixtxt")->click();
    int folderPanels = 0;
    QTableView *table = child<QTableView>(*w, "m_tableView");
    progress.hook = [&](int row, const QString &text) {
      // The checks run once, as row 0 starts.
      if (row != 0 || text != QLatin1String("0%")) return;
      for (const char *off : {"convert", "addfile", "removebtn", "clearbtn", "browse", "open"})
        QVERIFY2(!child<QPushButton>(*w, off)->isEnabled(), off);
      QVERIFY(child<QPushButton>(*w, "btncancel")->isEnabled());
      // Every way to start, remove or clear is refused.
      w->Conver();
      w->select_dir();
      child<QAction>(*w, "actionConvert")->trigger();
      table->selectRow(0);
      w->removeEntry();
      child<QAction>(*w, "actionRemove")->trigger();
      w->clear_record();
      QCOMPARE(w->model()->rowCount(), 2);
      // A drop joins the batch without enabling anything.
      QMimeData mime;
      mime.setUrls({QUrl::fromLocalFile(late)});
      // The drop is accepted during the batch: late.pdf becomes row 2 and is converted by this
      // same batch.
      w->acceptDrop(&mime);
      QVERIFY(!child<QPushButton>(*w, "convert")->isEnabled());
    };
    // Counts the folder panels asked for: only the initial Conver asks one, so none of the refused
    // starts inside the hook reached the panel.
    w->chooseFolder = [&]() {
      ++folderPanels;
      return dir_ + QStringLiteral("/out");
    };
    QSignalSpy finished(w.get(), &Quorbel_AppDelegate::batchFinished);
    w->Conver();
    QVERIFY(finished.wait(120000));
    QCOMPARE(folderPanels, 1);
    // One batch, one batchFinished: none of the refused starts began another.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(w->model()->rowCount(), 3);
    QCOMPARE(cell(*w, 0, "Progress"), QStringLiteral("g1.txt"));
    QCOMPARE(cell(*w, 1, "Progress"), QStringLiteral("g2.txt"));
    QCOMPARE(cell(*w, 2, "Progress"), QStringLiteral("late.txt"));
    checkIdle(*w);
  }

  void emptyAndCancelledStarts() {
    auto w = makeWindow();
    // Cancel in the folder panel starts nothing.
    addFiles(*w, {pdf(QStringLiteral("c.pdf"), 1)});
    // An empty folder answer stands for Cancel in the panel.
    w->chooseFolder = []() { return QString(); };
    w->Conver();
    QVERIFY(!w->isBatchRunning());
    QCOMPARE(cell(*w, 0, "Progress"), QString());
    // A batch of an empty table ends at once and leaves the buttons enabled.
    w->clear_record();
    // select_dir asks for the folder and starts the batch at once, as Conver does after the panel.
    w->chooseFolder = [this]() { return dir_; };
    QSignalSpy finished(w.get(), &Quorbel_AppDelegate::batchFinished);
    w->select_dir();
    // A batch of no rows may finish before the spy waits, so a signal already recorded counts too.
    QVERIFY(finished.count() == 1 || finished.wait(30000));
    checkIdle(*w);
  }

  void destroyingTheWindowDuringABatchWaitsForTheThread() {
    auto w = makeWindow();
    QStringList files;
    for (int i = 0; i < 3; ++i) files << pdf(QStringLiteral("d%1.pdf").arg(i), 3);
    addFiles(*w, files);
    child<QRadioButton>(*w, "matrixtxt")->click();
    w->chooseFolder = [this]() { return dir_ + QStringLiteral("/out"); };
    w->Conver();
    QVERIFY(w->isBatchRunning());
    // By the time reset() returns, the batch must have ended: no temp folder left and the shared
    // cancel flag cleared.
    w.reset();
    QVERIFY(leftoverTempFolders().isEmpty());
    QVERIFY(!Quorbel_AppDelegate::cancelDefault());
    // Only finished files are left.
    const QStringList written = QDir(dir_ + QStringLiteral("/out")).entryList(QDir::Files);
    // Fewer than three files: destroying the window cut the batch short.
    QVERIFY(written.size() < 3);
    // Each file left holds more than one UTF-16 unit, so no empty file stands in for an unfinished
    // one.
    for (const QString &name : written) QVERIFY(QFileInfo(dir_ + QStringLiteral("/out/") + name).size() > 2);
  }

  void closingDuringABatchCancelsAndQuitsAfterIt() {
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    ProgressRecorder progress(*w);
    addFiles(*w, {pdf(QStringLiteral("q1.pdf"), 3), pdf(QStringLiteral("q2.pdf"), 1)});
    child<QRadioButton>(*w, "matrixtxt")->click();
    int asked = 0;
    bool allow = false;
    // The window asks this before quitting during a batch; it counts the questions and answers
    // with allow.
    w->confirmQuitDuringBatch = [&]() {
      ++asked;
      return allow;
    };
    progress.hook = [&](int row, const QString &text) {
      // Row 0 of three pages shows 30% once its first page is done.
      if (row != 0 || text != QLatin1String("30%")) return;
      QVERIFY(!w->close());  // declined: the batch goes on
      QVERIFY(w->isVisible());
      allow = true;
      QVERIFY(!w->close());  // accepted: the window waits for the thread
      QVERIFY(w->isVisible());
    };
    QSignalSpy finished(w.get(), &Quorbel_AppDelegate::batchFinished);
    w->chooseFolder = [this]() { return dir_ + QStringLiteral("/out"); };
    w->Conver();
    QVERIFY(finished.wait(120000));
    // Two closes, two questions; after the batch ends, the accepted close hides the window.
    QCOMPARE(asked, 2);
    QVERIFY(!w->isVisible());
    // The accepted quit cancelled row 0 after the page under way, and row 1 never started.
    QCOMPARE(cell(*w, 0, "Progress"), QStringLiteral("cancelled: 1 of 3 pages kept"));
    QCOMPARE(cell(*w, 1, "Progress"), QString());
    // The cancelled text file keeps what was converted before the quit.
    const QString kept = textFileContent(dir_ + QStringLiteral("/out/q1.txt"));
    QVERIFY2(kept.contains(QStringLiteral("Page 1 of the test")), qPrintable(kept));
    QVERIFY(!kept.contains(QStringLiteral("Page 3")));
    QVERIFY(!QFileInfo::exists(dir_ + QStringLiteral("/out/q2.txt")));
    QVERIFY(leftoverTempFolders().isEmpty());
    QVERIFY(!Quorbel_AppDelegate::cancelDefault());
  }

  // The real quit question, open through a Word batch: its text follows the batch, and
  // Yes pressed at a moment does what the question says at that moment.
  void quitQuestionStaysTrueWhileTheBatchRuns_data() {
    QTest::addColumn<QString>("progress");  // Yes when the second row shows this; else at the text
    QTest::addColumn<QString>("shown");     // the question when Yes is pressed
    QTest::addColumn<int>("showing");       // Yes at the text's n-th showing
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QString>("secondRow");
    // The tail every text here ends with: two of the four files come after w1.pdf.
    const QString after = QStringLiteral(" The 2 files after it are not converted.");
    // 22% is row 1's first step: 90% over four pages is 22.5 per page. Yes then stops w1.pdf in
    // the middle.
    QTest::newRow("mid-file") << "22%"
                              << "Yes stops the conversion of \"w1.pdf\" (2 of 4) after its current page, and "
                                 "nothing of it is kept. The 1 file finished so far is kept." + after
                              << 0 << QStringList{"w0.doc"} << "cancel";
    // An empty progress means Yes is pressed from the question's own changes: here at the first
    // showing of the final-write text.
    QTest::newRow("final write") << ""
                                 << "The file of \"w1.pdf\" (2 of 4) is being written: Yes stops that, and nothing "
                                    "of it is kept. The 1 file finished so far is kept." + after
                                 << 1 << QStringList{"w0.doc"} << "cancel";
    const QString written = "\"w1.pdf\" (2 of 4) is converted, and its file is kept. The 2 files finished so far "
                            "are kept." + after;
    // Once before the file takes its name, once when its row has ended.
    QTest::newRow("written, not yet named") << "" << written << 1 << QStringList{"w0.doc", "w1.doc"} << "w1.doc";
    // The same text shows a second time once w1's row has ended; Yes there still keeps w1.doc and
    // starts nothing more.
    QTest::newRow("between files") << "" << written << 2 << QStringList{"w0.doc", "w1.doc"} << "w1.doc";
  }

  void quitQuestionStaysTrueWhileTheBatchRuns() {
    QFETCH(QString, progress);
    QFETCH(QString, shown);
    QFETCH(int, showing);
    QFETCH(QStringList, kept);
    QFETCH(QString, secondRow);
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    ProgressRecorder recorder(*w);
    QStringList files;
    for (int i = 0; i < 4; ++i) files << pdf(QStringLiteral("w%1.pdf").arg(i), 4);
    addFiles(*w, files);
    child<QRadioButton>(*w, "matrixword")->click();

    QStringList texts;  // the question's text at each change
    QString atYes;
    // The question is looked up by object name each time, since it exists only while it is open.
    auto question = [&]() { return w->findChild<QuitQuestion *>(QStringLiteral("quitQuestion")); };
    // pressYes checks that the question shows exactly what quitConsequences() returns at that
    // moment, then answers; once atYes is set, all further recording and pressing stops.
    auto pressYes = [&]() {
      QuitQuestion *box = question();
      QVERIFY(box && box->isVisible());
      atYes = box->informativeText();
      QCOMPARE(atYes, w->quitConsequences());
      box->yesButton->click();
    };
    int seen = 0;
    connect(w.get(), &Quorbel_AppDelegate::quitQuestionChanged, w.get(), [&]() {
      QuitQuestion *box = question();
      // Texts are recorded only while the question is open and before Yes.
      if (!box || !atYes.isEmpty()) return;
      texts << box->informativeText();
      // For rows with no progress step, Yes goes at the n-th time the question shows the row's
      // text.
      if (progress.isEmpty() && texts.last() == shown && ++seen == showing) pressYes();
    });
    recorder.hook = [&](int row, const QString &text) {
      // Asked from the event loop: the conversion thread waits while the hook runs.
      if (row == 0 && text == QLatin1String("0%")) QTimer::singleShot(0, w.get(), [&]() { w->close(); });
      // For rows with a step, Yes goes when row 1 shows it, unless it was already pressed.
      if (row == 1 && text == progress && atYes.isEmpty()) pressYes();
    };
    QSignalSpy finished(w.get(), &Quorbel_AppDelegate::batchFinished);
    const QString out = dir_ + QStringLiteral("/out");
    w->chooseFolder = [out]() { return out; };
    w->Conver();
    QVERIFY(finished.wait(120000));
    // The window hides after the batch, within 5 seconds of its end.
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);

    QCOMPARE(atYes, shown);
    // The question followed the batch from the first file to the second.
    QVERIFY2(texts.contains("\"w0.pdf\" (1 of 4) is converted, and its file is kept. The 1 file finished so far is "
                            "kept. The 3 files after it are not converted."),
             qPrintable(texts.join('\n')));
    QVERIFY2(texts.contains("Yes stops the conversion of \"w1.pdf\" (2 of 4) after its current page, and nothing "
                            "of it is kept. The 1 file finished so far is kept. The 2 files after it are not "
                            "converted."),
             qPrintable(texts.join('\n')));
    // What it said is what is on the disk; no later file was started.
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot), kept);
    // Row 1 ends with "cancel" when stopped, or with its file name when Yes came after the file
    // was written.
    QCOMPARE(cell(*w, 1, "Progress"), secondRow);
    QCOMPARE(cell(*w, 2, "Progress"), QString());
    QVERIFY(leftoverTempFolders().isEmpty());
    QVERIFY(!Quorbel_AppDelegate::cancelDefault());
  }

  // The quit question open through a batch of many phases: it takes its size before it
  // is shown and keeps it, with its buttons, wherever the batch goes. Answered No as the
  // batch ends (the headline says so too), or Yes by a click where Yes was when it opened.
  void quitQuestionKeepsItsSizeAndPlace_data() {
    QTest::addColumn<int>("yesInRow");  // a click where Yes first was, as this row starts; -1: No at the end
    QTest::newRow("No as the batch ends") << -1;
    QTest::newRow("Yes mid-batch") << 3;
  }

  void quitQuestionKeepsItsSizeAndPlace() {
    QFETCH(int, yesInRow);
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    ProgressRecorder recorder(*w);
    // Names that wrap differently: words, one long word, short ones.
    const QStringList names{"a report with a rather long name, as downloaded.pdf",
                            "an_export_without_any_space_in_its_long_name_v2.pdf", "b.pdf", "c.pdf", "d.pdf",
                            "the last one.pdf"};
    QStringList files;
    // Page counts 1 + i % 3 give the six files 1, 2, 3, 1, 2 and 3 pages.
    for (int i = 0; i < names.size(); ++i) files << pdf(names[i], 1 + i % 3);
    addFiles(*w, files);
    child<QRadioButton>(*w, "matrixword")->click();

    // Resizes of the question from its showing on, and moves once it has been placed.
    struct Watch : QObject {
      // shown turns on at the question's Show event, and placed once look() has first measured it;
      // after that any move counts.
      bool shown = false, placed = false;
      QStringList afterShow;
      bool eventFilter(QObject *object, QEvent *event) override {
        // The filter sits on the whole application, so it picks out the question by object name,
        // and it never consumes an event.
        if (object->objectName() != QLatin1String("quitQuestion") || !object->isWidgetType()) return false;
        if (event->type() == QEvent::Show) shown = true;
        if ((shown && event->type() == QEvent::Resize) || (placed && event->type() == QEvent::Move))
          afterShow << QStringLiteral("%1 while %2").arg(event->type() == QEvent::Resize ? "resize" : "move",
                                                         static_cast<QWidget *>(object)->isVisible() ? "shown" : "hidden");
        return false;
      }
    } watch;
    qApp->installEventFilter(&watch);
    auto question = [&]() { return w->findChild<QDialog *>(QStringLiteral("quitQuestion")); };
    auto button = [](QDialog *box, const char *text) {
      for (QAbstractButton *b : box->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->text().remove(QLatin1Char('&')) == QLatin1String(text)) return b;
      return static_cast<QAbstractButton *>(nullptr);
    };
    struct Seen {
      QString headline, detail;
      QRect box, yes, no;
      bool whole;
    };
    QList<Seen> seen;
    auto look = [&](QDialog *box) {
      // Posted layout requests are delivered first, so labels and buttons are measured after any
      // pending relayout.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      // The headline above the detail: the labels with text, top to bottom.
      QList<QLabel *> labels;
      for (QLabel *label : box->findChildren<QLabel *>())
        if (label->isVisible() && !label->text().isEmpty()) labels << label;
      std::sort(labels.begin(), labels.end(), [](QLabel *a, QLabel *b) { return a->y() < b->y(); });
      // Exactly two labels with text: the headline above the detail.
      QVERIFY(labels.size() == 2);
      const QAbstractButton *yes = button(box, "Yes"), *no = button(box, "No");
      QVERIFY(yes && no);
      bool whole = true;
      // whole stays true only if each label is at least as tall as its text needs at its width, so
      // no line is cut off.
      for (QLabel *label : labels) whole = whole && label->height() >= label->heightForWidth(label->width());
      watch.placed = true;
      // Button rects are taken in global coordinates, so a move of the dialog shows up in them as
      // well.
      seen << Seen{labels[0]->text(), labels[1]->text(), box->frameGeometry(),
                   QRect(yes->mapToGlobal(QPoint()), yes->size()), QRect(no->mapToGlobal(QPoint()), no->size()),
                   whole};
    };
    bool answered = false;
    bool yesWhereItWas = false;
    connect(w.get(), &Quorbel_AppDelegate::quitQuestionChanged, w.get(), [&]() {
      QDialog *box = question();
      // Nothing is looked at once the question is answered, or while it is hidden.
      if (!box || !box->isVisible() || answered) return;
      look(box);
      if (yesInRow >= 0) {
        // Yes waits until the batch is at row yesInRow and the detail offers to stop that file.
        if (w->nCurRecord != yesInRow || !seen.last().detail.startsWith(QLatin1String("Yes stops"))) return;
        // Asked from the event loop: the conversion thread waits while this runs.
        answered = true;
        // The point where Yes sat at the first look; the click goes to that point, not to the
        // button, to show Yes never moved.
        const QPoint at = seen.first().yes.center();
        QTimer::singleShot(0, box, [&, box, at]() {
          QWidget *under = box->childAt(box->mapFromGlobal(at));
          yesWhereItWas = under && under == button(box, "Yes");
          // Missed: Yes wherever it is now, so that the batch ends.
          if (!yesWhereItWas) under = button(box, "Yes");
          QTest::mouseClick(under, Qt::LeftButton, {}, under->rect().center());
        });
        return;
      }
      // No waits for the end of the batch, seen either as no batch running or as the end text in
      // the detail.
      if (w->isBatchRunning() && !seen.last().detail.startsWith(QLatin1String("The conversion has ended"))) return;
      answered = true;
      QTimer::singleShot(0, box, [&, box]() {
        // One more look after the end, then No.
        look(box);
        button(box, "No")->click();
      });
    });
    recorder.hook = [&](int row, const QString &text) {
      if (row == 0 && text == QLatin1String("0%")) QTimer::singleShot(0, w.get(), [&]() { w->close(); });
    };
    QSignalSpy finished(w.get(), &Quorbel_AppDelegate::batchFinished);
    const QString out = dir_ + QStringLiteral("/out");
    w->chooseFolder = [out]() { return out; };
    w->Conver();
    QVERIFY(finished.wait(120000));
    // The question closes once answered; it is looked up again to confirm it is gone.
    QTRY_VERIFY_WITH_TIMEOUT(answered && !question(), 5000);
    qApp->removeEventFilter(&watch);

    QVERIFY(watch.shown);
    // No resize after the showing and no move after the first look may happen; any that came are
    // named.
    QVERIFY2(watch.afterShow.isEmpty(), qPrintable(watch.afterShow.join(QLatin1String(", "))));
    QStringList details;
    for (const Seen &s : seen) {
      details << s.detail;
      QVERIFY2(s.whole, qPrintable(s.detail));
      // Every look saw the same frame and the same Yes and No places as the first.
      QCOMPARE(s.box, seen.first().box);
      QCOMPARE(s.yes, seen.first().yes);
      QCOMPARE(s.no, seen.first().no);
    }
    // The texts went from the first file's pages on, in lines of several lengths.
    QVERIFY2(details.first().contains(QLatin1String("\"a report with a rather long name, as downloaded.pdf\" (1 of 6)")),
             qPrintable(details.join('\n')));
    QVERIFY(details.contains("\"an_export_without_any_space_in_its_long_name_v2.pdf\" (2 of 6) is converted, and its "
                             "file is kept. The 2 files finished so far are kept. The 4 files after it are not "
                             "converted."));
    if (yesInRow >= 0) {
      QVERIFY2(yesWhereItWas, "Yes is not where it was when the question opened");
      // Yes stopped the batch in that row: the files before it are kept, none after.
      QVERIFY(!w->isVisible());
      // The rows before yesInRow finished, one file each: with yesInRow 3 that is three files.
      QCOMPARE(QDir(out).entryList(QDir::Files).size(), yesInRow);
      QCOMPARE(cell(*w, yesInRow, "Progress"), QStringLiteral("cancel"));
      QCOMPARE(cell(*w, yesInRow + 1, "Progress"), QString());
      return;
    }
    QVERIFY(w->isVisible());  // No: the window stays
    // The batch passes through many phases, so at least 20 looks are expected; the count is
    // printed on failure.
    QVERIFY2(seen.size() >= 20, qPrintable(QString::number(seen.size())));
    const Seen &last = seen.last();
    QCOMPARE(last.headline, QStringLiteral("The conversion has ended. Quit now?"));
    QCOMPARE(last.detail, QStringLiteral("The conversion has ended, and every file it converted is kept."));
    // Every look before the end carried the running headline.
    for (const Seen &s : seen)
      if (s.detail != last.detail) QCOMPARE(s.headline, QStringLiteral("A conversion is running. Quit now?"));
    // Answered No, all six files were converted.
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), names.size());
  }

  void quitAnsweredAfterTheBatchEndedQuitsAtOnce() {
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    ProgressRecorder progress(*w);
    addFiles(*w, {pdf(QStringLiteral("late.pdf"), 2)});
    child<QRadioButton>(*w, "matrixtxt")->click();
    int asked = 0;
    bool endedBeforeTheAnswer = false;
    // The question stays open until the batch has ended, then the user says Yes.
    w->confirmQuitDuringBatch = [&]() {
      ++asked;
      QDeadlineTimer deadline(120000);
      while (w->isBatchRunning() && !deadline.hasExpired()) QTest::qWait(5);
      endedBeforeTheAnswer = !w->isBatchRunning();
      return true;
    };
    progress.hook = [&](int row, const QString &text) {
      // Asked from the event loop: the conversion thread waits while the hook runs.
      if (row == 0 && text == QLatin1String("0%")) QTimer::singleShot(0, w.get(), [&]() { w->close(); });
    };
    w->chooseFolder = [this]() { return dir_ + QStringLiteral("/out"); };
    w->Conver();
    // Close was asked once; the late Yes then quits at once, since no batch is left to wait for.
    QTRY_VERIFY_WITH_TIMEOUT(asked == 1 && !w->isBatchRunning(), 120000);
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
    QVERIFY(endedBeforeTheAnswer);
    // The open question sent no cancel: the file finished while it waited.
    QCOMPARE(cell(*w, 0, "Progress"), QStringLiteral("late.txt"));
    QVERIFY(!Quorbel_AppDelegate::cancelDefault());
    // The late Yes leaves neither cancel flag set, so the next batch is not cut short.
    QVERIFY(!w->isCancelRequested());

    // Shown again, the window converts normally and stays open after the batch.
    progress.hook = nullptr;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(runBatch(*w, dir_ + QStringLiteral("/out")));
    // late.txt already exists, so the second output is late(1).txt.
    QCOMPARE(cell(*w, 0, "Progress"), QStringLiteral("late(1).txt"));
    QVERIFY(textFileContent(dir_ + QStringLiteral("/out/late(1).txt")).contains(QStringLiteral("Page 2 of the test")));
    QVERIFY(w->isVisible());
    // The quit question was not asked again, and the window stayed open.
    QCOMPARE(asked, 1);
    checkIdle(*w);
  }

  void cancelKeepsTheTextButRemovesTheWordFile_data() {
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("reason");
    // The text row keeps its finished page: its file is listed, and the tooltip says how many
    // pages it holds.
    QTest::newRow("text") << "matrixtxt" << "" << "c.txt" << "cancelled: 1 of 3 pages kept"
                          << "Cancelled after 1 of 3 pages: \"c.txt\" holds the text of those pages.";
    // With the page list "1,3," only two pages count, so the kept count reads 1 of 2.
    QTest::newRow("text, page list") << "matrixtxt" << "1,3," << "c.txt" << "cancelled: 1 of 2 pages kept"
                                     << "Cancelled after 1 of 2 pages: \"c.txt\" holds the text of those pages.";
    // A cancelled Word file is removed: nothing is listed, and the row shows "cancel" with its
    // reason.
    QTest::newRow("word") << "matrixword" << "" << "" << "cancel"
                          << "Cancelled: \"c.pdf\" was not converted, and no unfinished file was left.";
  }

  void cancelKeepsTheTextButRemovesTheWordFile() {
    QFETCH(QString, radio);
    QFETCH(QString, range);
    QFETCH(QString, output);
    QFETCH(QString, shown);
    QFETCH(QString, reason);
    auto w = makeWindow();
    ProgressRecorder progress(*w);
    addFiles(*w, {pdf(QStringLiteral("c.pdf"), 3)});
    w->model()->setValue(0, QStringLiteral("range"), range);
    child<QRadioButton>(*w, radio.toLatin1().constData())->click();
    // Cancel once the first page is done.
    progress.hook = [&](int row, const QString &text) {
      // The window's own cancel, called from the hook as row 0 reports its first page done.
      if (row == 0 && text == QLatin1String("30%")) w->CancelThread();
    };
    QVERIFY(runBatch(*w, dir_ + QStringLiteral("/out")));
    QCOMPARE(cell(*w, 0, "Progress"), shown);
    QCOMPARE(tooltip(*w, 0), reason);
    // No output path is recorded for a cancelled row, whether its file was kept or not.
    QCOMPARE(cell(*w, 0, "pptxpath"), QString());
    // Only the kept text file is left.
    const QStringList left = QDir(dir_ + QStringLiteral("/out")).entryList(QDir::Files);
    QCOMPARE(left, output.isEmpty() ? QStringList() : QStringList{output});
    if (!output.isEmpty()) {
      const QString text = textFileContent(dir_ + QStringLiteral("/out/") + output);
      QVERIFY2(text.contains(QStringLiteral("Page 1 of the test")), qPrintable(text));
      QVERIFY(!text.contains(QStringLiteral("Page 2")));
      QVERIFY(!text.contains(QStringLiteral("Page 3")));
    }
    checkIdle(*w);
  }

  // Cancel reaches into the page being drawn: a page image of forms fanning out to 6
  // million page fills (hours of work) ends within moments of Cancel, far sooner than the
  // page's own time bound, and leaves nothing. The page's time is that of a clock that
  // stands still until Cancel and then moves a second at each reading.
  void cancelStopsAPageImageInProgress() {
    auto w = makeWindow();
    ProgressRecorder progress(*w);
    const int first = 5;
    // Objects take numbers by position from 1, as the references 2 0 R, 3 0 R and 4 0 R assume, so
    // the forms added after these four begin at number 5, which is first.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + testsupport::formResources(first) +
            " /Contents 4 0 R >>",
        testsupport::streamObject("", "/F Do")};
    for (const std::string &form : testsupport::fanOutForms(first, 4, 50)) objects.push_back(form);
    addFiles(*w, {writeFile(dir_ + QStringLiteral("/slow.pdf"),
                            QByteArray::fromStdString(testsupport::pdfFromObjects(objects)))});
    child<QRadioButton>(*w, "matriximage")->click();
    // The image choice sets nFormat to 5.
    QCOMPARE(w->nFormat, 5);
    // Atomic, since the clock is read on the conversion thread while the poll runs on the GUI
    // thread.
    std::atomic<long> readings{0};
    std::atomic<bool> cancelled{false};
    std::atomic<long> secondsSinceCancel{0};
    const testsupport::WorkClockScope clock([&]() {
      ++readings;
      if (cancelled) ++secondsSinceCancel;
      // Before Cancel every reading returns the same time, so the page's time bound never comes
      // near; after it each reading adds a second, so secondsSinceCancel also counts the readings
      // made after Cancel.
      return platform::WorkTime() + std::chrono::seconds(1000 + secondsSinceCancel);
    });
    // Cancel once the page is being drawn: its time has been looked at.
    progress.hook = [&](int row, const QString &text) {
      if (row != 0 || text != QLatin1String("0%")) return;
      // The timer is a child of the window and checks every 10 ms until the clock has been read 10
      // times, which shows the page is being drawn; then it stops and cancels once.
      auto *poll = new QTimer(w.get());
      connect(poll, &QTimer::timeout, w.get(), [&, poll]() {
        if (readings < 10) return;
        poll->stop();
        // Cancel goes before the flag, so readings between the two still count as standing time.
        w->CancelThread();
        cancelled = true;
      });
      poll->start(10);
    };
    QVERIFY(runBatch(*w, dir_ + QStringLiteral("/out")));
    QVERIFY(cancelled);
    // Less than half the page's time bound passed after Cancel, so Cancel, not the bound, ended
    // the page.
    QVERIFY2(secondsSinceCancel < ExportWord().pageImageSeconds() / 2,
             qPrintable(QString::number(secondsSinceCancel.load())));
    QCOMPARE(cell(*w, 0, "Progress"), QStringLiteral("cancel"));
    // Hidden entries are listed too: no page image or partial file stays.
    QCOMPARE(QDir(dir_ + QStringLiteral("/out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    checkIdle(*w);
  }

  void cancelAfterTheLastPageLeavesAFinishedFile_data() {
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("output");
    QTest::newRow("text") << "matrixtxt" << "late.txt";
    QTest::newRow("word") << "matrixword" << "late.doc";
  }

  // The cancel comes once the driver has looked for the last time (a Word file about to
  // take its name, a text file being closed): the file is finished, and the row says so;
  // no later row starts.
  void cancelAfterTheLastPageLeavesAFinishedFile() {
    QFETCH(QString, radio);
    QFETCH(QString, output);
    auto w = makeWindow();
    addFiles(*w, {pdf(QStringLiteral("late.pdf"), 3), pdf(QStringLiteral("next.pdf"), 1)});
    child<QRadioButton>(*w, radio.toLatin1().constData())->click();
    connect(w.get(), &Quorbel_AppDelegate::quitQuestionChanged, w.get(), [&]() {
      // This text appears once late.pdf has its last page and its file is about to take its name
      // or be closed; a cancel then comes too late to undo it.
      if (w->quitConsequences().startsWith(QLatin1String("\"late.pdf\" (1 of 2) is converted, and its")))
        w->CancelThread();
    });
    QVERIFY(runBatch(*w, dir_ + QStringLiteral("/out")));
    QCOMPARE(cell(*w, 0, "Progress"), output);
    // The finished file gets its path and no tooltip, as any normal result does.
    QCOMPARE(cell(*w, 0, "pptxpath"), dir_ + QStringLiteral("/out/") + output);
    QCOMPARE(tooltip(*w, 0), QString());
    // The cancel still stops the batch: next.pdf never started.
    QCOMPARE(cell(*w, 1, "Progress"), QString());
    QCOMPARE(QDir(dir_ + QStringLiteral("/out")).entryList(QDir::Files), QStringList{output});
    checkIdle(*w);
  }

  void quitQuestionSaysWhatYesDoes_data() {
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("says");
    QTest::addColumn<bool>("kept");
    QTest::newRow("text") << "matrixtxt"
                          << "Yes stops the conversion of \"q2.pdf\" (2 of 3) after its current page; its text file "
                             "keeps the text of the pages converted so far. The 1 file finished so far is kept. The 1 "
                             "file after it is not converted."
                          << true;
    QTest::newRow("word") << "matrixword"
                          << "Yes stops the conversion of \"q2.pdf\" (2 of 3) after its current page, and nothing "
                             "of it is kept. The 1 file finished so far is kept. The 1 file after it is not converted."
                          << false;
  }

  // The question the window asks itself, answered Yes midway through the second file:
  // what it says is what happens.
  void quitQuestionSaysWhatYesDoes() {
    QFETCH(QString, radio);
    QFETCH(QString, says);
    QFETCH(bool, kept);
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    ProgressRecorder progress(*w);
    addFiles(*w, {pdf(QStringLiteral("q1.pdf"), 1), pdf(QStringLiteral("q2.pdf"), 3), pdf(QStringLiteral("q3.pdf"), 1)});
    child<QRadioButton>(*w, radio.toLatin1().constData())->click();
    // The extension matches the chosen radio button.
    const QString ext = radio == QLatin1String("matrixtxt") ? QStringLiteral(".txt") : QStringLiteral(".doc");
    QString asked;
    progress.hook = [&](int row, const QString &text) {
      // At row 1's 30%, the first of q2's three pages is done.
      if (row != 1 || text != QLatin1String("30%")) return;
      // The timer fires inside the modal loop that close() opens below; it finds the question as
      // the active modal widget, records its headline and detail, and presses Yes.
      QTimer::singleShot(0, w.get(), [&]() {
        auto *box = qobject_cast<QuitQuestion *>(QApplication::activeModalWidget());
        QVERIFY(box);
        asked = box->text() + QLatin1Char('\n') + box->informativeText();
        box->yesButton->click();
      });
      // close() runs the question here; after Yes the window still waits for the thread, so close
      // returns false.
      QVERIFY(!w->close());  // the window waits for the thread
    };
    QSignalSpy finished(w.get(), &Quorbel_AppDelegate::batchFinished);
    w->chooseFolder = [this]() { return dir_ + QStringLiteral("/out"); };
    w->Conver();
    QVERIFY(finished.wait(120000));
    QCOMPARE(asked, QStringLiteral("A conversion is running. Quit now?\n") + says);
    QVERIFY(!w->isVisible());
    const QString out = dir_ + QStringLiteral("/out/");
    QVERIFY(QFileInfo(out + QStringLiteral("q1") + ext).size() > 2);
    // Text output keeps q2.txt with its first page; Word output leaves no q2.doc.
    QCOMPARE(QFileInfo::exists(out + QStringLiteral("q2") + ext), kept);
    if (kept) QVERIFY(textFileContent(out + QStringLiteral("q2.txt")).contains(QStringLiteral("Page 1 of the test")));
    // No file after the stopped one was started.
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("q3") + ext));
  }

  void statusBarNamesTheFileAndKeepsItsRowInView() {
    auto w = makeWindow();
    // 300 pixels of height cannot show 14 rows, as checked below, so keeping the current row in
    // view needs scrolling.
    w->resize(772, 300);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    ProgressRecorder progress(*w);
    QStringList files;
    for (int i = 1; i <= 14; ++i) files << pdf(QStringLiteral("s%1.pdf").arg(i), 1);
    addFiles(*w, files);
    child<QRadioButton>(*w, "matrixtxt")->click();
    QTableView *table = child<QTableView>(*w, "m_tableView");
    QLabel *status = child<QLabel>(*w, "batchStatus");
    const QString late = pdf(QStringLiteral("late.pdf"), 1);
    QStringList said;
    int outOfView = 0;
    progress.hook = [&](int row, const QString &text) {
      if (text != QLatin1String("0%")) return;
      // The status label's tooltip names the file being converted and its place in the batch.
      said << status->toolTip();
      QVERIFY(status->isVisible());
      const QRect cellRect = table->visualRect(w->model()->index(row, FileTableModel::kProgressColumn));
      // outOfView counts rows whose progress cell was not wholly visible when they started.
      if (!table->viewport()->rect().contains(cellRect)) ++outOfView;
      if (row == 1) {
        // A dropped file joins the batch, and the count says so at once.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(late)});
        // The drop adds a 15th row during row 1; the count changes at once, without waiting for
        // the next row to start.
        w->acceptDrop(&mime);
        QCOMPARE(status->toolTip(), QStringLiteral("Converting 2 of 15: s2.pdf"));
      }
    };
    QVERIFY(table->viewport()->height() < 14 * table->rowHeight(0));  // the table must scroll
    QVERIFY(runBatch(*w, dir_ + QStringLiteral("/out")));
    // One entry per row start: 14 rows plus the dropped one.
    QCOMPARE(said.size(), 15);
    // The first start came before the drop, so it still counts 14.
    QCOMPARE(said[0], QStringLiteral("Converting 1 of 14: s1.pdf"));
    QCOMPARE(said[2], QStringLiteral("Converting 3 of 15: s3.pdf"));
    QCOMPARE(said[14], QStringLiteral("Converting 15 of 15: late.pdf"));
    QCOMPARE(outOfView, 0);
    // The status label hides once the batch ends.
    QVERIFY(status->isHidden());
  }

  void selectedRowTellsItsResultInTheStatusBar() {
    auto w = makeWindow();
    w->resize(1400, 450);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    ProgressRecorder progress(*w);
    // A text file named .pdf, which gives the not-a-PDF reason.
    const QString renamed = writeFile(dir_ + QStringLiteral("/notes.pdf"), "Shopping list\n");
    addFiles(*w, {pdf(QStringLiteral("good.pdf"), 1), renamed, pdf(QStringLiteral("long.pdf"), 3),
                  pdf(QStringLiteral("never.pdf"), 1)});
    child<QRadioButton>(*w, "matrixtxt")->click();
    progress.hook = [&](int row, const QString &text) {
      // Cancels row 2 after its first page; row 3 then never runs.
      if (row == 2 && text == QLatin1String("30%")) w->CancelThread();
    };
    QVERIFY(runBatch(*w, dir_ + QStringLiteral("/out")));
    // The result names the output path with the platform's separators.
    const QString out = QDir::toNativeSeparators(dir_ + QStringLiteral("/out/good.txt"));
    // Expected status text for rows 0 to 3; row 3 never ran, so it says nothing.
    const QString says[] = {
        QStringLiteral("Converted into ") + out,
        QStringLiteral("Could not convert \"notes.pdf\": it is not a PDF file, or it is damaged."),
        QStringLiteral("Cancelled after 1 of 3 pages: \"long.txt\" holds the text of those pages."),
        QString(),
    };
    // Down the table with the keyboard, then back up.
    QTableView *table = child<QTableView>(*w, "m_tableView");
    QLabel *status = child<QLabel>(*w, "rowStatus");
    table->setFocus();
    table->setCurrentIndex(w->model()->index(0, FileTableModel::kNameColumn));
    // Up and Down move the current row one step at a time, so each row's status is read as it
    // becomes current, going down and back up.
    for (int row : {0, 1, 2, 3, 2, 1, 0}) {
      if (row > table->currentIndex().row()) QTest::keyClick(table, Qt::Key_Down);
      if (row < table->currentIndex().row()) QTest::keyClick(table, Qt::Key_Up);
      QCOMPARE(table->currentIndex().row(), row);
      QCOMPARE(status->text(), says[row]);
    }
    // Nothing selected, nothing said.
    table->clearSelection();
    QCOMPARE(status->text(), QString());
  }

  void failedRowsTellWhyInTooltipAndLog() {
    auto w = makeWindow();
    const QString renamed = writeFile(dir_ + QStringLiteral("/notes.pdf"), "Shopping list\nmilk\n");
    const QString gone = pdf(QStringLiteral("gone.pdf"), 1);
    const QString locked = dir_ + QStringLiteral("/locked.pdf");
    QVERIFY(QFile::copy(corpusFile(QStringLiteral("realworld/password-example.pdf")), locked));
    // gone.pdf is removed after it is added, so the batch finds it missing.
    addFiles(*w, {renamed, gone, locked, pdf(QStringLiteral("good.pdf"), 1)});
    QFile::remove(gone);
    QVERIFY(runBatch(*w, dir_ + QStringLiteral("/out")));

    struct Case {
      int row;
      QString path;
      QString reason;
    };
    const Case cases[] = {
        {0, renamed, QStringLiteral("it is not a PDF file, or it is damaged.")},
        {1, gone, QStringLiteral("the file does not exist.")},
        {2, locked, QStringLiteral("it is protected by a password, and no password that opens it was given.")},
    };
    // The log is read after the batch; lines are matched with endsWith, so whatever precedes the
    // message on each line is ignored.
    const QStringList log = logLines();
    for (const Case &c : cases) {
      QCOMPARE(cell(*w, c.row, "Progress"), QStringLiteral("error"));
      const QString name = QFileInfo(c.path).fileName();
      // The tooltip names the file only; the log line gives its full path.
      QCOMPARE(tooltip(*w, c.row), QStringLiteral("Could not convert \"%1\": %2").arg(name, c.reason));
      const QString line = QStringLiteral("convert pdf error: Could not convert \"%1\": %2").arg(c.path, c.reason);
      QVERIFY2(std::any_of(log.begin(), log.end(), [&](const QString &l) { return l.endsWith(line); }),
               qPrintable(line));
    }
    // Failures do not stop the batch: the last row converts with the default Word output.
    QCOMPARE(cell(*w, 3, "Progress"), QStringLiteral("good.doc"));
    QCOMPARE(tooltip(*w, 3), QString());
    QVERIFY(std::any_of(log.begin(), log.end(), [&](const QString &l) {
      return l.endsWith(QStringLiteral("convert pdf file \"%1\" into \"%2\"")
                            .arg(dir_ + QStringLiteral("/good.pdf"), dir_ + QStringLiteral("/out/good.doc")));
    }));
    // A new format choice empties the results with their reasons.
    child<QRadioButton>(*w, "matrixtxt")->click();
    QCOMPARE(tooltip(*w, 0), QString());
  }

  void readOnlyOutputFolderIsNamedInTheReason() {
    auto w = makeWindow();
    addFiles(*w, {pdf(QStringLiteral("fine.pdf"), 2)});
    const QString out = dir_ + QStringLiteral("/readonly");
    QVERIFY(QDir().mkpath(out));
    // Read and execute for everyone, no write: mode 0555.
    QVERIFY(QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
    {
      // A root process would ignore those bits; inside this scope the probe and the batch meet the
      // folder as any user would.
      WithoutOverridingPermissions asAnyUser;
      QFile probe(out + QStringLiteral("/probe"));
      QVERIFY2(!probe.open(QIODevice::WriteOnly), "the folder must be read-only for this test");
      // The batch runs inside the scope, before the capabilities come back.
      QVERIFY(runBatch(*w, out));
    }
    // Owner write is restored, so the folder can be deleted with the temporary directory later.
    QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString reason =
        QStringLiteral("Could not convert \"fine.pdf\": the output folder \"%1\" cannot be written (Permission denied).")
            .arg(out);
    QCOMPARE(cell(*w, 0, "Progress"), QStringLiteral("error"));
    QCOMPARE(tooltip(*w, 0), reason);
    const QString line = QStringLiteral("convert pdf error: Could not convert \"%1\": the output folder \"%2\" cannot be "
                                        "written (Permission denied).")
                             .arg(dir_ + QStringLiteral("/fine.pdf"), out);
    // The log's last line is the batch's closing line, written after the error.
    QVERIFY2(logLines().last().endsWith(QStringLiteral("convert pdf finished")), qPrintable(logLines().last()));
    const QStringList log = logLines();
    QVERIFY2(std::any_of(log.begin(), log.end(), [&](const QString &l) { return l.endsWith(line); }), qPrintable(line));
    // Nothing was written into the folder.
    QVERIFY(QDir(out).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
  }
};

// QTEST_MAIN supplies main: it creates the QApplication the widgets need and runs every private
// slot as a test.
QTEST_MAIN(ConversionTest)
#include "ConversionTest.moc"
