// The application controller: the main window with its file table, format choices,
// commands, the password and page-range sheets, and the conversion thread.
//
// Threads: everything runs on the main thread except CreateConvertThread, the body of
// the conversion thread (one per batch). That thread reads the table and changes the
// window only through runOnMain, which carries the call out on the main thread and
// waits for it; the driver's progress calls (ExportWordHost) go the same way.
#pragma once
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "ExportWord.h"

namespace Ui {
class MainWindow;
}
class FileTableModel;
class PasswordSheet;
class RangeSheet;
class QFrame;
class QLabel;
class QuitQuestion;
class QMimeData;
class QThread;

class Quorbel_AppDelegate : public QMainWindow, public ExportWordHost {
  Q_OBJECT
public:
  explicit Quorbel_AppDelegate(QWidget *parent = nullptr);
  ~Quorbel_AppDelegate() override;

  // ---- modal panels and the workspace; tests replace them ----
  // PDF files chosen for Add; empty when cancelled.
  std::function<QStringList()> chooseFiles;
  // The output folder; empty when cancelled.
  std::function<QString()> chooseFolder;
  // An error alert (main thread).
  std::function<void(const QString &message)> showAlert;
  // Asked when the window closes during a batch; true lets it close once the batch ended.
  // The panel shows quitConsequences() and follows quitQuestionChanged while it is open;
  // its Yes cancels as it is pressed.
  std::function<bool()> confirmQuitDuringBatch;
  // The about panel: title and text.
  std::function<void(const QString &title, const QString &text)> showAbout;
  // Opens a file, folder or web page with its default application.
  std::function<void(const QUrl &url)> openUrl;

  // ---- the parts of the window ----
  FileTableModel *model() const { return m_data; }
  PasswordSheet *passwordSheet() const { return setPasswrodWindow; }
  RangeSheet *rangeSheet() const { return setSelectRangeWindow; }

  // ---- state ----
  int nFormat = 1;       // output format code of the next row
  int nExcelFormat = 1;  // 0 one worksheet per table, else one per page
  QString imagetype;     // "JPEG", "PNG", "TIFF"; empty until chosen
  QString strSavePath;   // output folder, ending in "/"
  int curRow = 0;        // row of the open sheet
  int nCurRecord = 0;    // row being converted
  int nTotalPages = 0;   // page count shown by the page-range sheet
  QString strRange;      // page list last accepted by the page-range check
  QString strCurName;    // PDF of the open password sheet
  QString str_pdfname;   // PDF of the open page-range sheet
  QString str_totalpages;
  QString str_rangepages;
  std::atomic<bool> bConverting{false};

  // True from Convert until the conversion thread has ended.
  bool isBatchRunning() const { return batchActive_ || bConverting; }
  // What Yes to the quit question does now: the file being converted and what is kept of
  // it, the files kept so far and those left. Follows the batch (quitQuestionChanged).
  QString quitConsequences() const;
  // The quit question's headline: a conversion running, or one that has ended.
  QString quitHeadline() const;

  // End of start-up: product icon and the first log line.
  void applicationDidFinishLaunching();

  // Whether the PDF is still locked with these passwords (at most 32 bytes of each are used).
  bool IsPassWord(const QString &path, const QString &ownerPw, const QString &userPw);
  // Checks a page list for nTotalPages pages; on success strRange holds the normalised list.
  bool CheckInputSelectPages(const QString &text, int total);
  // Adds the dropped local PDF files as rows.
  bool acceptDrop(const QMimeData *data);
  // A click in a cell of the table, by column key ("p", "Name", "set", "Progress").
  bool shouldTrackCell(int column, int row);

  // ExportWordHost: called by the driver on the conversion thread.
  void UpDateTabView(int value) override;
  bool isCancelRequested() override;
  void beginFinalWrite() override;
  bool keepOutput() override;

  // The user default "ISCANCELTHREAD".
  static bool cancelDefault();

public slots:
  // File table.
  void AddFile();
  void addEntry();
  void removeEntry();
  void clear_record();
  void open_dir();
  void select_dir();
  void preview_pdf();
  // Format choices.
  void radio_word();
  void radio_ppt();
  void radio_excel();
  void radio_text();
  void radio_html();
  void radio_image();
  void radio_exceloption();
  void pubChange();
  // Menu commands.
  void openAboutPanel();
  void goFeedback();
  void goOnlinehelp();
  void showLogInfo();
  // Conversion.
  void Conver();
  void selectdir();
  void CancelThread();
  void cancelMyThread();
  void clear_percent();
  // Password sheet.
  void SetPassword();
  void setpw_ok();
  void setpw_cancel();
  // Page-range sheet.
  void SetSelectRange();
  void radio_whole();
  void radio_range();
  void setsr_ok();
  void setsr_cancel();

signals:
  // The conversion thread has ended and the window is idle again.
  void batchFinished();
  // What quitConsequences() says has changed: a file started, is being written, was kept
  // or ended, or the batch ended.
  void quitQuestionChanged();

protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void awakeFromNib();
  // Shows strSavePath beside "Output folder:", shortened to the label's width.
  void showSavePath();
  void chooseFormat(int code);
  void makeRow(const QString &path, bool fromDrop);
  void setRowButtons(bool enabled);
  void setFormatChoicesEnabled(bool enabled);
  // The status bar: the row being converted, and the selected row's result or reason.
  void showBatchStatus();
  void showRowStatus();
  QString rowStatusText(int row) const;
  void setStatusText(QLabel *label, const QString &text);
  void fitStatusLabels();
  // Yes to the quit question: cancel now and close once the thread has ended.
  void beginQuit();
  void setRowPhase(int phase);
  void setCancelRequest(bool requested);
  void runOnMain(const std::function<void()> &work);
  void updateTabViewOnMain(int value);
  void beginBatchUi();
  void endBatchUi();
  void onThreadFinished();
  void CreateConvertThread();
  struct RowJob;
  void convertRow(ExportWord &exporter, RowJob &job);
  QString resourceFile(const QString &name) const;
  // The icon of the resource images name.png and name@2x.png.
  QIcon resourceIcon(const QString &name) const;

  std::unique_ptr<Ui::MainWindow> ui;
  FileTableModel *m_data;
  PasswordSheet *setPasswrodWindow;
  RangeSheet *setSelectRangeWindow;
  QString str_pwower;
  QString str_pwuser;

  QThread *myThread = nullptr;
  bool batchActive_ = false;
  bool quitPending_ = false;
  std::atomic<bool> cancelRequested_{false};
  std::string batchSavePath_;  // the output folder of the running batch
  // The row being converted, set at its start (main thread, through runOnMain); the
  // paths are those the driver wrote, set when it has ended.
  QString strpptxPath;
  QString rowExtension_;
  QString rowHtmlPath_;
  QString rowImagePath_;
  int rowFormat_ = 1;
  enum class RowOutcome { Done, Failed, Cancelled };
  RowOutcome rowOutcome_ = RowOutcome::Done;
  // Where the batch is, as the quit question tells it (main thread).
  enum RowPhase { kNoRowYet, kPages, kWriting, kWritten, kRowKept, kRowNotKept, kBatchEnded };
  int rowPhase_ = kNoRowYet;
  QuitQuestion *quitQuestion_ = nullptr;  // the quit question while it is open
  // What Yes does at a point of the batch: the row's phase and format, the source as the
  // text names it, and the files kept and left.
  QString consequencesAt(int phase, int format, const QString &source, int kept, int left) const;
  // A row as the quit question names it: "name.pdf" (3 of 12).
  QString sourceText(int row) const;
  // Every headline and detail the quit question can show from now to the batch's end.
  QList<QPair<QString, QString>> quitTexts() const;
  int batchKept_ = 0;  // files of the batch finished and kept, the current one once its row ended
  int rowPagesKept_ = 0;      // pages a cancelled text file holds
  int rowPagesSelected_ = 0;  // pages its page list selects
  QLabel *batchStatus_ = nullptr;
  QLabel *rowStatus_ = nullptr;
  QFrame *statusSeparator_ = nullptr;
};
