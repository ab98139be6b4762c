// The page-list check and the page-range sheet.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "GuiTestSupport.h"
#include "PageList.h"
#include "SheetDialogs.h"

using namespace guitest;

class PageRangeTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  QString pdf_;

  std::unique_ptr<Quorbel_AppDelegate> windowWithRow() {
    auto w = std::make_unique<Quorbel_AppDelegate>();
    w->openUrl = [](const QUrl &) {};
    addFiles(*w, {pdf_});
    return w;
  }

private slots:
  void initTestCase() {
    setUpEnvironment(home_);
    pdf_ = writePdf(home_.filePath(QStringLiteral("ten.pdf")), 10);
  }

  void pageList_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("stored");
    auto ok = [](const char *text, const char *stored) {
      QTest::newRow(text) << QString::fromLatin1(text) << true << QString::fromLatin1(stored);
    };
    auto bad = [](const char *name, const char *text) {
      QTest::newRow(name) << QString::fromLatin1(text) << false << QString();
    };
    ok("1-3,5", "1,2,3,5,");
    ok("5,1-3", "1,2,3,5,");
    ok("3-3", "3,");
    ok("10", "10,");
    ok("2-4-6", "2,3,4,");
    ok("1-10", "1,2,3,4,5,6,7,8,9,10,");
    bad("decreasing range", "3-1");
    bad("page inside a range", "1-3,2");
    bad("page twice", "2,2");
    bad("overlapping ranges", "1-4,4-6");
    bad("zero", "0");
    bad("leading zero", "01");
    bad("leading zero in range", "1-03");
    bad("leading minus", "-1");
    bad("doubled comma", "1,,2");
    bad("trailing comma", "1,");
    bad("leading comma", ",1");
    bad("open range", "1-");
    bad("doubled minus", "1--3");
    bad("spaces", "1 - 3");
    bad("semicolon", "1;2");
    bad("past the end", "11");
    bad("third number past the end", "2-4-60");
    bad("empty", "");
    bad("larger than an int", "99999999999999999999");
  }

  void pageList() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, stored);
    Quorbel_AppDelegate w;
    w.nTotalPages = 10;
    w.strRange = QStringLiteral("kept");
    QCOMPARE(w.CheckInputSelectPages(text, 10), valid);
    QCOMPARE(w.strRange, valid ? stored : QStringLiteral("kept"));
  }

  void sheetStoresTheListAndRejectsBadText() {
    auto w = windowWithRow();
    QVERIFY(w->shouldTrackCell(FileTableModel::kRangeColumn, 0));
    RangeSheet *sheet = w->rangeSheet();
    QVERIFY(sheet->isVisible());
    QCOMPARE(w->nTotalPages, 10);
    QCOMPARE(sheet->totalpages->text(), QStringLiteral("10"));
    QCOMPARE(sheet->pdfname->text(), QStringLiteral("ten.pdf"));

    sheet->radioRanges->click();
    QVERIFY(sheet->rangepages->isEnabled());
    sheet->rangepages->setText(QStringLiteral("3-1"));
    sheet->okButton->click();
    QVERIFY(sheet->isVisible());  // rejected: field emptied, sheet stays
    QCOMPARE(sheet->rangepages->text(), QString());
    QCOMPARE(cell(*w, 0, "range"), QString());

    sheet->rangepages->setText(QStringLiteral("5,1-3"));
    sheet->okButton->click();
    QVERIFY(!sheet->isVisible());
    QCOMPARE(cell(*w, 0, "range"), QStringLiteral("1,2,3,5,"));

    // Cancel keeps the row's list; the sheet reopens as it was left.
    QVERIFY(w->shouldTrackCell(FileTableModel::kRangeColumn, 0));
    QVERIFY(sheet->radioRanges->isChecked());
    QVERIFY(sheet->rangepages->isEnabled());
    sheet->rangepages->setText(QStringLiteral("7"));
    sheet->cancelButton->click();
    QVERIFY(!sheet->isVisible());
    QCOMPARE(cell(*w, 0, "range"), QStringLiteral("1,2,3,5,"));

    // The whole document clears the list.
    QVERIFY(w->shouldTrackCell(FileTableModel::kRangeColumn, 0));
    sheet->radioWhole->click();
    QVERIFY(!sheet->rangepages->isEnabled());
    sheet->okButton->click();
    QVERIFY(!sheet->isVisible());
    QCOMPARE(cell(*w, 0, "range"), QString());
  }

  void storedListIsShownAsTyped_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("every page") << "" << "";
    QTest::newRow("one page") << "7," << "7";
    QTest::newRow("a run and a page") << "1,2,3,5," << "1-3,5";
    QTest::newRow("no runs") << "1,3,5," << "1,3,5";
    QTest::newRow("two pages in a row") << "9,10," << "9-10";
  }

  void storedListIsShownAsTyped() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(QString::fromStdString(compactPageList(stored.toStdString())), shown);
    // What is shown gives the same list back.
    if (!shown.isEmpty()) {
      std::string again;
      QVERIFY(checkPageList(shown.toStdString(), 10, &again));
      QCOMPARE(QString::fromStdString(again), stored);
    }
  }

  void sheetShowsTheRangeOfItsOwnRow() {
    auto w = windowWithRow();
    const QString three = writePdf(home_.filePath(QStringLiteral("three.pdf")), 3);
    addFiles(*w, {three, pdf_});
    RangeSheet *sheet = w->rangeSheet();

    // The first row gets a list.
    QVERIFY(w->shouldTrackCell(FileTableModel::kRangeColumn, 0));
    sheet->radioRanges->click();
    sheet->rangepages->setText(QStringLiteral("3-4,1"));
    sheet->okButton->click();
    QCOMPARE(cell(*w, 0, "range"), QStringLiteral("1,3,4,"));

    // The second row has none: the sheet shows the whole document, not the first row's text.
    QVERIFY(w->shouldTrackCell(FileTableModel::kRangeColumn, 1));
    QCOMPARE(sheet->pdfname->text(), QStringLiteral("three.pdf"));
    QVERIFY(sheet->radioWhole->isChecked());
    QVERIFY(!sheet->rangepages->isEnabled());
    QCOMPARE(sheet->rangepages->text(), QString());
    sheet->radioRanges->click();
    sheet->rangepages->setText(QStringLiteral("2-3"));
    sheet->okButton->click();
    QCOMPARE(cell(*w, 1, "range"), QStringLiteral("2,3,"));

    // Each row shows its own list again, and text typed then cancelled is not kept.
    struct Case {
      int row;
      QString shown;
    };
    for (const Case &c : {Case{0, QStringLiteral("1,3-4")}, Case{1, QStringLiteral("2-3")},
                          Case{2, QString()}, Case{0, QStringLiteral("1,3-4")}}) {
      QVERIFY(w->shouldTrackCell(FileTableModel::kRangeColumn, c.row));
      QCOMPARE(sheet->rangepages->text(), c.shown);
      QCOMPARE(sheet->radioRanges->isChecked(), !c.shown.isEmpty());
      QCOMPARE(sheet->rangepages->isEnabled(), !c.shown.isEmpty());
      sheet->rangepages->setText(QStringLiteral("5"));
      sheet->cancelButton->click();
    }
  }

  void rangeCellDoesNothingDuringBatch() {
    auto w = windowWithRow();
    w->bConverting = true;
    QVERIFY(w->shouldTrackCell(FileTableModel::kRangeColumn, 0));
    QVERIFY(!w->rangeSheet()->isVisible());
    w->bConverting = false;
  }
};

QTEST_MAIN(PageRangeTest)
#include "PageRangeTest.moc"
