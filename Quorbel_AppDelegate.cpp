#include "Quorbel_AppDelegate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QThread>
#include <cstring>
#include <exception>

#include "FSStringFunctions.h"
#include "FileSystem.h"
#include "FileTableModel.h"
#include "MyLog.h"
#include "PageList.h"
#include "SheetDialogs.h"
#include "TextConvert.h"
#include "ui_MainWindow.h"

namespace {

const char kCancelKey[] = "ISCANCELTHREAD";
const char kFeedbackKey[] = "FeedbackURL";
const char kOnlineHelpKey[] = "OnlineHelpURL";
const char kLegalNoticeKey[] = "LegalNotice";
const char kDefaultLegalNotice[] = "Copyright (c) the Quorbel developers.";

const QString kP = QStringLiteral("p");
const QString kName = QStringLiteral("Name");
const QString kProgress = QStringLiteral("Progress");
const QString kSet = QStringLiteral("set");
const QString kOwner = QStringLiteral("ower");
const QString kUser = QStringLiteral("user");
const QString kEncrypt = QStringLiteral("encrypt");
const QString kRange = QStringLiteral("range");
const QString kOutput = QStringLiteral("pptxpath");
const QString kReason = QStringLiteral("reason");
const char kFullText[] = "fullText";  // a status label's text before shortening

bool hasPdfEnding(const QString &path) { return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive); }

// Overwrites a byte buffer so that no copy of a password outlives its use.
void wipeBytes(void *data, size_t size) {
  volatile unsigned char *p = static_cast<volatile unsigned char *>(data);
  while (size--) *p++ = 0;
}

void wipe(QString &text) {
  text.fill(QChar(0));
  text.clear();
}

void wipe(QByteArray &bytes) {
  if (!bytes.isEmpty()) wipeBytes(bytes.data(), size_t(bytes.size()));
  bytes.clear();
}

// Copies at most 32 bytes of a password and the terminator into a record field.
void setPasswordField(char (&field)[33], const QByteArray &utf8) {
  const size_t n = std::min<size_t>(size_t(utf8.size()), 32);
  std::memcpy(field, utf8.constData(), n);
  field[n] = '\0';
}

// The sentence that tells why a file was not converted; reason is the end of a sentence.
std::string failureSentence(const std::string &file, const std::string &reason) {
  return "Could not convert \"" + file + "\": " + (reason.empty() ? "the conversion failed" : reason) + ".";
}

// "25 of 77 pages", "1 of 1 page".
QString pagesOf(int done, int total) {
  return total == 1 ? QStringLiteral("%1 of %2 page").arg(done).arg(total)
                    : QStringLiteral("%1 of %2 pages").arg(done).arg(total);
}

// Copies a path into a record field; false when it does not fit 1023 characters.
bool setPathField(wchar_t (&field)[1024], const std::string &utf8) {
  const std::wstring wide = Utf8ToWide(utf8);
  if (wide.empty() || wide.size() > 1023) return false;
  std::wmemcpy(field, wide.data(), wide.size());
  field[wide.size()] = L'\0';
  return true;
}

}  // namespace

// What the conversion thread takes from a row and the controller at the start of the row.
struct Quorbel_AppDelegate::RowJob {
  QString name;
  QByteArray owner;
  QByteArray user;
  std::string range;
  int format = 1;
  int excelFormat = 1;
  int dpi = 72;
  QString imageType;
  ~RowJob() {
    wipe(owner);
    wipe(user);
  }
};

Quorbel_AppDelegate::Quorbel_AppDelegate(QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::MainWindow>()) {
  ui->setupUi(this);
  m_data = new FileTableModel(this);
  m_data->dropHandler = [this](const QMimeData *data) { return acceptDrop(data); };
  setPasswrodWindow = new PasswordSheet(this);
  setSelectRangeWindow = new RangeSheet(this);

  // The output folder starts as the user's Documents folder, else the temporary folder.
  QString documents = QDir::homePath() + QStringLiteral("/Documents");
  if (!QFileInfo(documents).isDir()) documents = QString::fromStdString(platform::tempDir());
  strSavePath = documents.endsWith(QLatin1Char('/')) ? documents : documents + QLatin1Char('/');
  setCancelRequest(false);

  chooseFiles = [this]() {
    return QFileDialog::getOpenFileNames(this, tr("Add PDF Files"), QString(),
                                         tr("PDF files (*.pdf *.pdF *.pDf *.pDF *.Pdf *.PdF *.PDf *.PDF)"));
  };
  chooseFolder = [this]() {
    QFileDialog dialog(this, tr("Output Folder"), strSavePath);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, tr("Save"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
  };
  showAlert = [this](const QString &message) { QMessageBox::critical(this, tr("Error"), message); };
  confirmQuitDuringBatch = [this]() {
    QuitQuestion box(this);
    box.setObjectName(QStringLiteral("quitQuestion"));
    // Sized once, hidden, for every text the rest of the batch can show; while it is open
    // the text follows the batch (setRowPhase) and the box stays as it is.
    box.fitTexts(quitTexts());
    box.setTexts(quitHeadline(), quitConsequences());
    quitQuestion_ = &box;
    struct Forget {
      QuitQuestion *&box;
      ~Forget() { box = nullptr; }
    } forget{quitQuestion_};
    // Yes cancels as it is pressed: the conversion thread may be waiting to move on.
    connect(&box, &QuitQuestion::yesPressed, this, [this]() {
      if (!isBatchRunning()) return;
      saveMyLog("quit during the batch: " + quitConsequences().toStdString());
      beginQuit();
    });
    return box.exec() == QDialog::Accepted;
  };
  showAbout = [this](const QString &title, const QString &text) { QMessageBox::about(this, title, text); };
  openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };

  // Alerts of the conversion core: shown on the main thread; the caller waits for them.
  platform::setAlertHandler([this](const std::string &message) {
    const QString text = QString::fromStdString(message);
    runOnMain([this, text]() {
      if (showAlert) showAlert(text);
    });
  });

  awakeFromNib();
}

Quorbel_AppDelegate::~Quorbel_AppDelegate() {
  // A batch still running ends after its current page; its hand-overs are served meanwhile.
  if (batchActive_) {
    quitPending_ = false;
    setCancelRequest(true);
    bConverting = false;
    while (batchActive_) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      if (myThread && myThread->isFinished()) onThreadFinished();
    }
  }
  platform::setAlertHandler(nullptr);
}

QString Quorbel_AppDelegate::resourceFile(const QString &name) const {
  return QString::fromStdString(platform::resourceDir()) + QLatin1Char('/') + name;
}

QIcon Quorbel_AppDelegate::resourceIcon(const QString &name) const {
  // The double-size image too, whatever the screens at start: a window may move to a denser one.
  QIcon icon;
  for (const QString &file : {name + QStringLiteral(".png"), name + QStringLiteral("@2x.png")}) {
    if (QFileInfo::exists(resourceFile(file))) icon.addFile(resourceFile(file));
  }
  return icon;
}

void Quorbel_AppDelegate::awakeFromNib() {
  // Centre the window.
  resize(772, 450);
  if (QScreen *screen = QGuiApplication::primaryScreen()) {
    QRect frame = geometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }

  QTableView *table = ui->m_tableView;
  table->setModel(m_data);
  table->setAcceptDrops(true);
  table->viewport()->setAcceptDrops(true);
  table->setDropIndicatorShown(false);
  table->setWordWrap(false);
  table->setTextElideMode(Qt::ElideMiddle);
  // Names and results share the room the window gives.
  table->horizontalHeader()->setSectionResizeMode(FileTableModel::kNameColumn, QHeaderView::Stretch);
  table->horizontalHeader()->setSectionResizeMode(FileTableModel::kProgressColumn, QHeaderView::Stretch);
  table->horizontalHeader()->resizeSection(FileTableModel::kLockColumn, 28);
  table->horizontalHeader()->resizeSection(FileTableModel::kRangeColumn, 52);
  table->verticalHeader()->hide();
  connect(table, &QTableView::clicked, this,
          [this](const QModelIndex &index) { shouldTrackCell(index.column(), index.row()); });

  // The status bar: the file being converted on the left, the selected row's result or
  // failure reason beside it.
  batchStatus_ = new QLabel(this);
  batchStatus_->setObjectName(QStringLiteral("batchStatus"));
  rowStatus_ = new QLabel(this);
  rowStatus_->setObjectName(QStringLiteral("rowStatus"));
  for (QLabel *label : {batchStatus_, rowStatus_}) label->setTextFormat(Qt::PlainText);
  batchStatus_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  rowStatus_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  rowStatus_->installEventFilter(this);
  statusSeparator_ = new QFrame(this);
  statusSeparator_->setFrameStyle(QFrame::VLine | QFrame::Sunken);
  ui->statusbar->addWidget(batchStatus_);
  ui->statusbar->addWidget(statusSeparator_);
  ui->statusbar->addWidget(rowStatus_, 1);
  ui->statusbar->installEventFilter(this);
  batchStatus_->hide();
  statusSeparator_->hide();
  connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this]() { showRowStatus(); });
  connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this, [this]() { showRowStatus(); });
  connect(m_data, &QAbstractItemModel::dataChanged, this, [this]() { showRowStatus(); });
  connect(m_data, &QAbstractItemModel::rowsRemoved, this, [this]() { showRowStatus(); });
  connect(m_data, &QAbstractItemModel::modelReset, this, [this]() { showRowStatus(); });
  // Rows dropped during a batch join it: the count of files grows.
  connect(m_data, &QAbstractItemModel::rowsInserted, this, [this]() {
    if (isBatchRunning() && !batchStatus_->isHidden()) showBatchStatus();
  });
  // Return and Space act on the current cell as a click does (eventFilter); the output
  // folder label is shortened again when its width changes.
  table->installEventFilter(this);
  ui->savepath->installEventFilter(this);
  showSavePath();

  ui->convert->setEnabled(false);
  ui->removebtn->setEnabled(false);
  ui->clearbtn->setEnabled(false);
  ui->btncancel->setEnabled(false);
  ui->actionConvert->setEnabled(false);
  ui->actionRemove->setEnabled(false);
  ui->actionClear->setEnabled(false);
  ui->actionCancel->setEnabled(false);

  // Only Word and Text are offered; the other choices exist but stay hidden.
  for (QRadioButton *choice : {ui->matrixppt, ui->matrixexcel, ui->matrixtxt, ui->matrixhtml, ui->matriximage})
    choice->setChecked(false);
  ui->matrixword->setChecked(true);
  for (QWidget *hidden : {static_cast<QWidget *>(ui->matrixppt), static_cast<QWidget *>(ui->matrixexcel),
                          ui->matrixexceloption, static_cast<QWidget *>(ui->matrixhtml),
                          static_cast<QWidget *>(ui->matriximage), ui->imgview})
    hidden->hide();
  ui->tfdpi->setText(QStringLiteral("72"));
  nFormat = 1;
  ui->tfconvertoption->show();
  ui->matrixword->show();
  ui->matrixtxt->show();

  connect(ui->matrixword, &QRadioButton::clicked, this, &Quorbel_AppDelegate::radio_word);
  connect(ui->matrixppt, &QRadioButton::clicked, this, &Quorbel_AppDelegate::radio_ppt);
  connect(ui->matrixexcel, &QRadioButton::clicked, this, &Quorbel_AppDelegate::radio_excel);
  connect(ui->matrixtxt, &QRadioButton::clicked, this, &Quorbel_AppDelegate::radio_text);
  connect(ui->matrixhtml, &QRadioButton::clicked, this, &Quorbel_AppDelegate::radio_html);
  connect(ui->matriximage, &QRadioButton::clicked, this, &Quorbel_AppDelegate::radio_image);
  connect(ui->exceloptionTable, &QRadioButton::clicked, this, &Quorbel_AppDelegate::radio_exceloption);
  connect(ui->exceloptionPage, &QRadioButton::clicked, this, &Quorbel_AppDelegate::radio_exceloption);
  connect(ui->pubformat, &QComboBox::activated, this, &Quorbel_AppDelegate::pubChange);

  connect(ui->addfile, &QPushButton::clicked, this, &Quorbel_AppDelegate::AddFile);
  connect(ui->removebtn, &QPushButton::clicked, this, &Quorbel_AppDelegate::removeEntry);
  connect(ui->clearbtn, &QPushButton::clicked, this, &Quorbel_AppDelegate::clear_record);
  connect(ui->preview, &QPushButton::clicked, this, &Quorbel_AppDelegate::preview_pdf);
  connect(ui->browse, &QPushButton::clicked, this, &Quorbel_AppDelegate::select_dir);
  connect(ui->open, &QPushButton::clicked, this, &Quorbel_AppDelegate::open_dir);
  connect(ui->convert, &QPushButton::clicked, this, &Quorbel_AppDelegate::Conver);
  connect(ui->btncancel, &QPushButton::clicked, this, &Quorbel_AppDelegate::CancelThread);

  connect(ui->actionAdd, &QAction::triggered, this, &Quorbel_AppDelegate::AddFile);
  connect(ui->actionRemove, &QAction::triggered, this, &Quorbel_AppDelegate::removeEntry);
  connect(ui->actionClear, &QAction::triggered, this, &Quorbel_AppDelegate::clear_record);
  connect(ui->actionPreview, &QAction::triggered, this, &Quorbel_AppDelegate::preview_pdf);
  connect(ui->actionConvert, &QAction::triggered, this, &Quorbel_AppDelegate::Conver);
  connect(ui->actionCancel, &QAction::triggered, this, &Quorbel_AppDelegate::CancelThread);
  connect(ui->actionQuit, &QAction::triggered, this, &QWidget::close);
  connect(ui->actionAbout, &QAction::triggered, this, &Quorbel_AppDelegate::openAboutPanel);
  connect(ui->actionFeedback, &QAction::triggered, this, &Quorbel_AppDelegate::goFeedback);
  connect(ui->actionOnlineHelp, &QAction::triggered, this, &Quorbel_AppDelegate::goOnlinehelp);
  connect(ui->actionShowLog, &QAction::triggered, this, &Quorbel_AppDelegate::showLogInfo);
  // Feedback has nowhere to go until its address is set.
  ui->actionFeedback->setEnabled(!QSettings().value(kFeedbackKey).toString().trimmed().isEmpty());

  PasswordSheet *pw = setPasswrodWindow;
  connect(pw->okButton, &QPushButton::clicked, this, &Quorbel_AppDelegate::setpw_ok);
  connect(pw, &QDialog::rejected, this, &Quorbel_AppDelegate::setpw_cancel);
  RangeSheet *range = setSelectRangeWindow;
  connect(range->okButton, &QPushButton::clicked, this, &Quorbel_AppDelegate::setsr_ok);
  connect(range, &QDialog::rejected, this, &Quorbel_AppDelegate::setsr_cancel);
  connect(range->radioWhole, &QRadioButton::clicked, this, &Quorbel_AppDelegate::radio_whole);
  connect(range->radioRanges, &QRadioButton::clicked, this, &Quorbel_AppDelegate::radio_range);
}

void Quorbel_AppDelegate::applicationDidFinishLaunching() {
  const QIcon icon = resourceIcon(QStringLiteral("quorbel"));
  setWindowIcon(icon);
  QGuiApplication::setWindowIcon(icon);
  ui->iconimageview->setPixmap(icon.pixmap(QSize(48, 48), devicePixelRatio()));
  saveMyLog("app load finished");
}

// ---- format choices ----

void Quorbel_AppDelegate::chooseFormat(int code) {
  QRadioButton *choices[] = {ui->matrixtxt, ui->matrixword, ui->matrixexcel,
                             ui->matrixppt, ui->matrixhtml, ui->matriximage};
  // One format per batch: a choice that reaches here while a batch runs is undone.
  if (isBatchRunning()) {
    for (int i = 0; i < 6; ++i) choices[i]->setChecked(i == nFormat);
    return;
  }
  if (nFormat == 2 && code != 2) ui->matrixexceloption->hide();
  for (int i = 0; i < 6; ++i) choices[i]->setChecked(i == code);
  ui->imgview->setVisible(code == 5);
  if (code == 2) ui->matrixexceloption->show();
  nFormat = code;
  clear_percent();
}

void Quorbel_AppDelegate::radio_text() { chooseFormat(0); }
void Quorbel_AppDelegate::radio_word() { chooseFormat(1); }
void Quorbel_AppDelegate::radio_excel() { chooseFormat(2); }
void Quorbel_AppDelegate::radio_ppt() { chooseFormat(3); }
void Quorbel_AppDelegate::radio_html() { chooseFormat(4); }
void Quorbel_AppDelegate::radio_image() { chooseFormat(5); }

void Quorbel_AppDelegate::radio_exceloption() {
  nExcelFormat = ui->exceloptionTable->isChecked() ? 0 : 1;
  saveMyLog(std::to_string(nExcelFormat));
}

void Quorbel_AppDelegate::pubChange() {
  imagetype = ui->pubformat->currentText();
  saveMyLog("pubChange");
}

// ---- menu commands ----

void Quorbel_AppDelegate::openAboutPanel() {
  const QString name = QCoreApplication::applicationName();
  const QString notice = QSettings().value(kLegalNoticeKey, QString::fromLatin1(kDefaultLegalNotice)).toString();
  if (showAbout) showAbout(tr("About %1").arg(name), name + QStringLiteral("\n\n") + notice);
}

static void stopModalLoop() {
  if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) dialog->reject();
}

void Quorbel_AppDelegate::goFeedback() {
  const QString url = QSettings().value(kFeedbackKey).toString().trimmed();
  if (url.isEmpty()) return;
  stopModalLoop();
  if (openUrl) openUrl(QUrl(url));
}

void Quorbel_AppDelegate::goOnlinehelp() {
  stopModalLoop();
  // The user guide shipped with the application, unless the setting names another page.
  const QString setting = QSettings().value(kOnlineHelpKey).toString().trimmed();
  const QUrl url = setting.isEmpty() ? QUrl::fromLocalFile(resourceFile(QStringLiteral("help.html"))) : QUrl(setting);
  if (openUrl) openUrl(url);
}

void Quorbel_AppDelegate::showLogInfo() {
  const std::string folder = myLogWorkDir() + "/log";
  if (platform::pathExists(folder) && openUrl) openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

// ---- file table ----

void Quorbel_AppDelegate::setRowButtons(bool enabled) {
  for (QWidget *button : {ui->convert, ui->removebtn, ui->clearbtn}) button->setEnabled(enabled);
  for (QAction *action : {ui->actionConvert, ui->actionRemove, ui->actionClear}) action->setEnabled(enabled);
}

bool Quorbel_AppDelegate::IsPassWord(const QString &path, const QString &ownerPw, const QString &userPw) {
  auto param = std::make_unique<EXP_WORD_PARAM>();
  if (!setPathField(param->wszSrcPath, path.toStdString())) return false;
  QByteArray owner = ownerPw.toUtf8();
  QByteArray user = userPw.toUtf8();
  setPasswordField(param->szOwnerPw, owner);
  setPasswordField(param->szUserPw, user);
  const bool locked = ExportWord().IsEncrypt(param.get());
  wipeBytes(param->szOwnerPw, sizeof param->szOwnerPw);
  wipeBytes(param->szUserPw, sizeof param->szUserPw);
  wipe(owner);
  wipe(user);
  return locked;
}

void Quorbel_AppDelegate::makeRow(const QString &path, bool fromDrop) {
  const bool locked = IsPassWord(path, QString(), QString());
  QVariantMap row;
  row.insert(kP, resourceIcon(locked ? QStringLiteral("lock") : QStringLiteral("normal")));
  row.insert(kName, path);
  row.insert(kProgress, QString());
  row.insert(kSet, resourceIcon(QStringLiteral("set")));
  row.insert(kOwner, QString());
  row.insert(kUser, QString());
  row.insert(kEncrypt, locked ? QStringLiteral("1") : QStringLiteral("0"));
  row.insert(kRange, QString());
  if (fromDrop) row.insert(kOutput, QString());
  m_data->appendRow(row);
}

void Quorbel_AppDelegate::AddFile() { addEntry(); }

void Quorbel_AppDelegate::addEntry() {
  saveMyLog("begin add pdf file");
  const QStringList files = chooseFiles ? chooseFiles() : QStringList();
  if (files.isEmpty()) return;
  for (const QString &file : files) {
    if (hasPdfEnding(file)) makeRow(file, false);
  }
  if (!isBatchRunning()) setRowButtons(true);
  saveMyLog(m_data->rowCount() > 0 ? "add files success" : "add files error");
}

bool Quorbel_AppDelegate::acceptDrop(const QMimeData *data) {
  saveMyLog("add files begin from drop");
  const QList<QUrl> urls = data && data->hasUrls() ? data->urls() : QList<QUrl>();
  for (const QUrl &url : urls) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (hasPdfEnding(path) && !QFileInfo(path).isDir()) makeRow(path, true);
  }
  if (!isBatchRunning()) setRowButtons(!urls.isEmpty() || m_data->rowCount() > 0);
  if (!urls.isEmpty()) saveMyLog(m_data->rowCount() > 0 ? "add files success" : "add files error");
  return true;
}

static int firstSelectedRow(QTableView *table) {
  int first = -1;
  if (!table->selectionModel()) return first;
  for (const QModelIndex &index : table->selectionModel()->selectedIndexes()) {
    if (first < 0 || index.row() < first) first = index.row();
  }
  return first;
}

void Quorbel_AppDelegate::removeEntry() {
  // The batch reads rows by index: no row may move while it runs.
  if (isBatchRunning()) return;
  const int row = firstSelectedRow(ui->m_tableView);
  if (row < 0 || row >= m_data->rowCount()) return;
  m_data->removeRowAt(row);
  setRowButtons(m_data->rowCount() > 0);
}

void Quorbel_AppDelegate::clear_record() {
  if (isBatchRunning()) return;
  m_data->clearRows();
  setRowButtons(false);
}

void Quorbel_AppDelegate::open_dir() {
  const std::string folder = strSavePath.toStdString();
  if (!platform::pathExists(folder)) platform::createDirectories(folder);
  if (openUrl) openUrl(QUrl::fromLocalFile(strSavePath));
}

void Quorbel_AppDelegate::preview_pdf() {
  const int row = firstSelectedRow(ui->m_tableView);
  if (row < 0 || row >= m_data->rowCount()) return;
  if (openUrl) openUrl(QUrl::fromLocalFile(m_data->value(row, kName).toString()));
}

bool Quorbel_AppDelegate::shouldTrackCell(int column, int row) {
  if (row < 0 || row >= m_data->rowCount()) return false;
  const QString key = FileTableModel::keyOfColumn(column);
  const QString name = m_data->value(row, kName).toString();
  const QString encrypt = m_data->value(row, kEncrypt).toString();
  if (key == kP) {
    if (encrypt == QLatin1String("1")) {
      strCurName = name;
      curRow = row;
      wipe(str_pwower);
      wipe(str_pwuser);
      setPasswrodWindow->clearFields();
      setPasswrodWindow->pdfname->setText(QFileInfo(name).fileName());
      setPasswrodWindow->pdfname->setToolTip(name);
      SetPassword();
    } else if (openUrl) {
      openUrl(QUrl::fromLocalFile(name));
    }
    return true;
  }
  if (key == kSet) {
    if (bConverting || isBatchRunning() || encrypt == QLatin1String("1")) return true;
    str_pdfname = name;
    curRow = row;
    auto param = std::make_unique<EXP_WORD_PARAM>();
    if (!setPathField(param->wszSrcPath, name.toStdString())) return false;
    if (encrypt == QLatin1String("2")) {
      QByteArray owner = m_data->value(row, kOwner).toString().toUtf8();
      QByteArray user = m_data->value(row, kUser).toString().toUtf8();
      setPasswordField(param->szOwnerPw, owner);
      setPasswordField(param->szUserPw, user);
      wipe(owner);
      wipe(user);
    }
    if (!hasPdfEnding(name)) return false;
    nTotalPages = ExportWord().getNumPages(param.get());
    wipeBytes(param->szOwnerPw, sizeof param->szOwnerPw);
    wipeBytes(param->szUserPw, sizeof param->szUserPw);
    if (nTotalPages <= 0) return false;
    str_totalpages = QString::number(nTotalPages);
    // The sheet shows this row's own choice, never what another row left in it.
    RangeSheet *sheet = setSelectRangeWindow;
    const std::string stored = m_data->value(row, kRange).toString().toStdString();
    sheet->pdfname->setText(QFileInfo(name).fileName());
    sheet->totalpages->setText(str_totalpages);
    sheet->rangepages->setText(QString::fromStdString(compactPageList(stored)));
    (stored.empty() ? sheet->radioWhole : sheet->radioRanges)->setChecked(true);
    sheet->rangepages->setEnabled(!sheet->radioWhole->isChecked());
    SetSelectRange();
    return true;
  }
  if (key == kProgress) {
    const QString output = m_data->value(row, kOutput).toString();
    if (!output.isEmpty() && openUrl) openUrl(QUrl::fromLocalFile(output));
    return true;
  }
  return true;
}

// ---- password sheet ----

void Quorbel_AppDelegate::SetPassword() { setPasswrodWindow->open(); }

void Quorbel_AppDelegate::setpw_ok() {
  str_pwower = setPasswrodWindow->pwowner->text();
  str_pwuser = setPasswrodWindow->pwuser->text();
  if (IsPassWord(strCurName, str_pwower, str_pwuser)) {
    wipe(str_pwower);
    wipe(str_pwuser);
    setPasswrodWindow->clearFields();
    return;
  }
  if (curRow >= 0 && curRow < m_data->rowCount()) {
    m_data->setValue(curRow, kP, resourceIcon(QStringLiteral("unlock")));
    m_data->setValue(curRow, kEncrypt, QStringLiteral("2"));
    m_data->setValue(curRow, kOwner, str_pwower);
    m_data->setValue(curRow, kUser, str_pwuser);
  }
  wipe(str_pwower);
  wipe(str_pwuser);
  setPasswrodWindow->accept();
}

void Quorbel_AppDelegate::setpw_cancel() {
  wipe(str_pwower);
  wipe(str_pwuser);
  if (setPasswrodWindow->isVisible()) setPasswrodWindow->reject();
}

// ---- page-range sheet ----

void Quorbel_AppDelegate::SetSelectRange() { setSelectRangeWindow->open(); }

void Quorbel_AppDelegate::radio_whole() {
  if (setSelectRangeWindow->radioWhole->isChecked()) {
    setSelectRangeWindow->rangepages->setEnabled(false);
    strRange.clear();
  } else {
    setSelectRangeWindow->rangepages->setEnabled(true);
  }
}

void Quorbel_AppDelegate::radio_range() {
  setSelectRangeWindow->rangepages->setEnabled(setSelectRangeWindow->radioRanges->isChecked());
}

bool Quorbel_AppDelegate::CheckInputSelectPages(const QString &text, int) {
  std::string normalised;
  if (!checkPageList(text.toStdString(), nTotalPages, &normalised)) return false;
  strRange = QString::fromStdString(normalised);
  return true;
}

void Quorbel_AppDelegate::setsr_ok() {
  RangeSheet *sheet = setSelectRangeWindow;
  if (sheet->radioWhole->isChecked()) {
    if (curRow >= 0 && curRow < m_data->rowCount()) m_data->setValue(curRow, kRange, QString());
    sheet->accept();
    return;
  }
  str_rangepages = sheet->rangepages->text();
  if (!CheckInputSelectPages(str_rangepages, nTotalPages)) {
    str_rangepages.clear();
    sheet->rangepages->clear();
    return;
  }
  if (curRow >= 0 && curRow < m_data->rowCount()) m_data->setValue(curRow, kRange, strRange);
  sheet->accept();
}

void Quorbel_AppDelegate::setsr_cancel() {
  str_rangepages.clear();
  if (setSelectRangeWindow->isVisible()) setSelectRangeWindow->reject();
}

// ---- conversion ----

bool Quorbel_AppDelegate::cancelDefault() { return QSettings().value(kCancelKey, false).toBool(); }

void Quorbel_AppDelegate::setCancelRequest(bool requested) {
  cancelRequested_ = requested;
  QSettings settings;
  settings.setValue(kCancelKey, requested);
  settings.sync();
}

bool Quorbel_AppDelegate::isCancelRequested() { return cancelRequested_; }

void Quorbel_AppDelegate::runOnMain(const std::function<void()> &work) {
  if (QThread::currentThread() == thread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(this, [&work]() { work(); }, Qt::BlockingQueuedConnection);
}

void Quorbel_AppDelegate::Conver() {
  if (m_data->rowCount() == 0) return;
  selectdir();
}

void Quorbel_AppDelegate::select_dir() { selectdir(); }

void Quorbel_AppDelegate::selectdir() {
  // One batch at a time, whatever sent the command.
  if (isBatchRunning()) return;
  const QString folder = chooseFolder ? chooseFolder() : QString();
  if (folder.isEmpty() || isBatchRunning()) return;
  strSavePath = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  showSavePath();
  batchSavePath_ = strSavePath.toStdString();
  // A cancel left over from an earlier batch or quit never reaches this one.
  setCancelRequest(false);
  quitPending_ = false;
  bConverting = true;
  batchActive_ = true;
  myThread = QThread::create([this]() { CreateConvertThread(); });
  connect(myThread, &QThread::finished, this, &Quorbel_AppDelegate::onThreadFinished);
  myThread->start();
}

void Quorbel_AppDelegate::CancelThread() {
  if (m_data->rowCount() == 0 || !isBatchRunning()) return;
  setCancelRequest(true);
  bConverting = false;
}

void Quorbel_AppDelegate::cancelMyThread() {}

void Quorbel_AppDelegate::clear_percent() { m_data->clearProgress(); }

void Quorbel_AppDelegate::setFormatChoicesEnabled(bool enabled) {
  for (QWidget *choice : {static_cast<QWidget *>(ui->tfconvertoption), static_cast<QWidget *>(ui->matrixword),
                          static_cast<QWidget *>(ui->matrixppt), static_cast<QWidget *>(ui->matrixexcel),
                          ui->matrixexceloption, static_cast<QWidget *>(ui->matrixtxt),
                          static_cast<QWidget *>(ui->matrixhtml), static_cast<QWidget *>(ui->matriximage),
                          ui->imgview})
    choice->setEnabled(enabled);
}

void Quorbel_AppDelegate::beginBatchUi() {
  // Mixing formats inside one batch would leave a folder of mixed files.
  setFormatChoicesEnabled(false);
  ui->btncancel->setEnabled(true);
  ui->actionCancel->setEnabled(true);
  for (QWidget *button : {ui->convert, ui->addfile, ui->clearbtn, ui->removebtn, ui->browse, ui->open})
    button->setEnabled(false);
  for (QAction *action : {ui->actionConvert, ui->actionAdd, ui->actionRemove, ui->actionClear})
    action->setEnabled(false);
  clear_percent();
  batchKept_ = 0;
  setRowPhase(kNoRowYet);
}

void Quorbel_AppDelegate::endBatchUi() {
  for (QWidget *button : {ui->convert, ui->addfile, ui->removebtn, ui->browse, ui->clearbtn, ui->open})
    button->setEnabled(true);
  for (QAction *action : {ui->actionConvert, ui->actionAdd, ui->actionRemove, ui->actionClear})
    action->setEnabled(true);
  ui->btncancel->setEnabled(false);
  ui->actionCancel->setEnabled(false);
  setFormatChoicesEnabled(true);
  setStatusText(batchStatus_, QString());
  batchStatus_->hide();
  statusSeparator_->hide();
}

void Quorbel_AppDelegate::onThreadFinished() {
  if (!myThread) return;
  myThread->wait();
  myThread->deleteLater();
  myThread = nullptr;
  batchActive_ = false;
  // A quit answered as the batch ended leaves no cancel for the next one.
  setCancelRequest(false);
  emit batchFinished();
  if (quitPending_) {
    quitPending_ = false;
    close();
  }
}

void Quorbel_AppDelegate::closeEvent(QCloseEvent *event) {
  if (!isBatchRunning()) {
    event->accept();
    return;
  }
  event->ignore();
  if (quitPending_) return;
  if (confirmQuitDuringBatch && !confirmQuitDuringBatch()) {
    quitPending_ = false;
    return;
  }
  // The batch may have ended while the question was open: then there is nothing to wait for.
  if (!isBatchRunning()) {
    quitPending_ = false;
    event->accept();
    return;
  }
  beginQuit();
}

void Quorbel_AppDelegate::beginQuit() {
  // Quit once the thread has ended, so that the file in work is finished or removed.
  quitPending_ = true;
  setCancelRequest(true);
  bConverting = false;
}

void Quorbel_AppDelegate::setRowPhase(int phase) {
  rowPhase_ = phase;
  if (quitQuestion_) quitQuestion_->setTexts(quitHeadline(), quitConsequences());
  emit quitQuestionChanged();
}

void Quorbel_AppDelegate::beginFinalWrite() {
  runOnMain([this]() { setRowPhase(kWriting); });
}

bool Quorbel_AppDelegate::keepOutput() {
  // Decided on the main thread, so that a Yes pressed before it drops the file and one
  // pressed after it finds the question saying the file is kept.
  bool keep = false;
  runOnMain([this, &keep]() {
    keep = !cancelRequested_;
    if (keep) setRowPhase(kWritten);
  });
  return keep;
}

void Quorbel_AppDelegate::UpDateTabView(int value) {
  runOnMain([this, value]() { updateTabViewOnMain(value); });
}

void Quorbel_AppDelegate::updateTabViewOnMain(int value) {
  const int row = nCurRecord;
  if (row < 0 || row >= m_data->rowCount()) return;
  const bool locked = m_data->value(row, kEncrypt).toString() == QLatin1String("1");
  QString progress;
  if (value != 100) {
    if (cancelRequested_)
      progress = QStringLiteral("cancel");
    else if (locked)
      progress = QStringLiteral("error");
    else
      progress = QString::number(value) + QLatin1Char('%');
  } else if (rowOutcome_ == RowOutcome::Cancelled) {
    // A cancelled text file holds the pages done: the row says how many.
    progress = rowPagesKept_ > 0 ? QStringLiteral("cancelled: ") + pagesOf(rowPagesKept_, rowPagesSelected_) +
                                       QStringLiteral(" kept")
                                 : QStringLiteral("cancel");
  } else if (locked || rowOutcome_ == RowOutcome::Failed) {
    progress = QStringLiteral("error");
  } else {
    const QString fileName = QFileInfo(strpptxPath).fileName();
    const QString withoutExtension = fileName.left(fileName.size() - rowExtension_.size());
    if (rowFormat_ == 4) {
      progress = withoutExtension;
      m_data->setValue(row, kOutput, rowHtmlPath_);
    } else if (rowFormat_ == 5) {
      progress = withoutExtension;
      m_data->setValue(row, kOutput, rowImagePath_);
    } else {
      progress = fileName;
      m_data->setValue(row, kOutput, strpptxPath);
    }
  }
  m_data->setValue(row, kProgress, progress);
}

void Quorbel_AppDelegate::convertRow(ExportWord &exporter, RowJob &job) {
  static const char *const kExtensions[] = {".txt", ".doc", ".xlsx", ".pptx", ".html"};
  std::string extension;
  int imageType = kImageJpeg;
  if (job.format >= 0 && job.format <= 4) {
    extension = kExtensions[job.format];
  } else if (job.format == 5) {
    if (job.imageType == QLatin1String("JPEG")) extension = ".jpeg";
    if (job.imageType == QLatin1String("PNG")) extension = ".png", imageType = kImagePng;
    if (job.imageType == QLatin1String("TIFF")) extension = ".tiff", imageType = kImageTiff;
  }

  const std::string source = job.name.toStdString();
  if (!platform::pathExists(batchSavePath_)) platform::createDirectories(batchSavePath_);
  const std::string title = GetTitleFromFullPath(GetFileNameFromFullPath(source));
  // The driver takes this name, or the first free one with "(n)", once the output is whole.
  const std::string output = batchSavePath_ + title + extension;

  auto param = std::make_unique<EXP_WORD_PARAM>();
  // A path that does not fit the record is not converted at all.
  const bool fits = !output.empty() && setPathField(param->wszSrcPath, source) &&
                    setPathField(param->wszDstPath, output);
  runOnMain([&]() {
    strpptxPath = QString::fromStdString(output);
    rowExtension_ = QString::fromStdString(extension);
    rowHtmlPath_.clear();
    rowImagePath_.clear();
    rowFormat_ = job.format;
    rowOutcome_ = RowOutcome::Done;
    rowPagesKept_ = 0;
    rowPagesSelected_ = 0;
  });
  // A failed row tells why in its progress cell's tooltip and in the log; a cancelled row
  // tells what was kept. note: the failure reason, or the cancelled row's sentence.
  auto finishRow = [&](RowOutcome outcome, const QString &note, int pagesKept = 0, int pagesSelected = 0) {
    if (outcome == RowOutcome::Failed) saveMyLog("convert pdf error: " + failureSentence(source, note.toStdString()));
    runOnMain([&]() {
      rowOutcome_ = outcome;
      rowPagesKept_ = pagesKept;
      rowPagesSelected_ = pagesSelected;
      QString reason = note;
      if (outcome == RowOutcome::Failed)
        reason = QString::fromStdString(failureSentence(GetFileNameFromFullPath(source), note.toStdString()));
      else if (outcome == RowOutcome::Done)
        reason.clear();
      if (nCurRecord >= 0 && nCurRecord < m_data->rowCount()) m_data->setValue(nCurRecord, kReason, reason);
      updateTabViewOnMain(100);
      if (outcome == RowOutcome::Done) ++batchKept_;
      setRowPhase(outcome == RowOutcome::Done ? kRowKept : kRowNotKept);
    });
  };
  if (!fits) {
    finishRow(RowOutcome::Failed, QStringLiteral("its path or the path of its output file is too long"));
    return;
  }
  saveMyLog("convert pdf file \"" + source + "\" into \"" + output + "\"");

  setPasswordField(param->szOwnerPw, job.owner);
  setPasswordField(param->szUserPw, job.user);
  param->nFormat = job.format;
  param->nExcelFormat = job.excelFormat;
  param->strRange = job.range;
  param->nDpi = job.dpi;
  param->nImageType = imageType;
  const int result = exporter.DllExportWord(param.get());
  wipeBytes(param->szOwnerPw, sizeof param->szOwnerPw);
  wipeBytes(param->szUserPw, sizeof param->szUserPw);

  // The driver leaves nothing of a failed or cancelled file (a cancelled text file keeps
  // the pages converted so far); the row shows the name it really took. A file finished
  // before a cancel took hold is a finished file.
  const bool cancelled = result == 0 && cancelRequested_;
  const std::string written = exporter.outputWritten();
  if (!written.empty()) {
    runOnMain([&]() {
      const QString path = QString::fromStdString(written);
      if (job.format == 4)
        rowHtmlPath_ = path + QLatin1Char('/');
      else if (job.format == 5)
        rowImagePath_ = path;
      else
        strpptxPath = path;
    });
  }
  if (!written.empty() && written != output) saveMyLog("converted pdf file written as \"" + written + "\"");
  const int pagesKept = cancelled && job.format == 0 && !written.empty() ? exporter.pagesConverted() : 0;
  if (!cancelled) {
    finishRow(result == 0 ? RowOutcome::Failed : RowOutcome::Done, QString::fromStdString(exporter.failureReason()));
    return;
  }
  saveMyLog("convert pdf cancelled: \"" + source + "\"");
  const QString sourceName = QString::fromStdString(GetFileNameFromFullPath(source));
  const QString outputName = QString::fromStdString(GetFileNameFromFullPath(written));
  QString note;
  if (pagesKept > 0)
    note = tr("Cancelled after %1: \"%2\" holds the text of those pages.")
               .arg(pagesOf(pagesKept, exporter.pagesSelected()), outputName);
  else if (job.format <= 3)
    note = tr("Cancelled: \"%1\" was not converted, and no unfinished file was left.").arg(sourceName);
  finishRow(RowOutcome::Cancelled, note, pagesKept, exporter.pagesSelected());
}

void Quorbel_AppDelegate::CreateConvertThread() {
  saveMyLog("begin convert pdf file");
  try {
    runOnMain([this]() { beginBatchUi(); });
    ExportWord exporter(this);
    for (int i = 0;; ++i) {
      RowJob job;
      bool haveRow = false;
      runOnMain([&]() {
        // A cancel or quit between files starts no other file.
        if (i >= m_data->rowCount() || cancelRequested_) return;
        haveRow = true;
        nCurRecord = i;
        job.name = m_data->value(i, kName).toString();
        job.owner = m_data->value(i, kOwner).toString().toUtf8();
        job.user = m_data->value(i, kUser).toString().toUtf8();
        job.range = m_data->value(i, kRange).toString().toStdString();
        job.format = nFormat;
        job.excelFormat = nExcelFormat;
        job.dpi = ui->tfdpi->text().toInt();
        job.imageType = imagetype;
        showBatchStatus();
        ui->m_tableView->scrollTo(m_data->index(i, FileTableModel::kNameColumn));
        updateTabViewOnMain(0);
        setRowPhase(kPages);
      });
      if (!haveRow) break;
      convertRow(exporter, job);
      if (!bConverting) break;
    }
  } catch (const std::exception &) {
    saveMyLog("convert pdf error");
  }
  setCancelRequest(false);
  bConverting = false;
  runOnMain([this]() {
    endBatchUi();
    setRowPhase(kBatchEnded);
  });
  saveMyLog("convert pdf finished");
}

// ---- keyboard and the output folder label ----

bool Quorbel_AppDelegate::eventFilter(QObject *watched, QEvent *event) {
  if (watched == ui->m_tableView && event->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    const QModelIndex current = ui->m_tableView->currentIndex();
    const bool activates = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
    if (activates && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && current.isValid() &&
        current.column() != FileTableModel::kNameColumn) {
      shouldTrackCell(current.column(), current.row());
      return true;
    }
  }
  if (watched == ui->savepath && event->type() == QEvent::Resize) showSavePath();
  if (event->type() == QEvent::Resize && (watched == ui->statusbar || watched == rowStatus_)) fitStatusLabels();
  return QMainWindow::eventFilter(watched, event);
}

// ---- status bar ----

void Quorbel_AppDelegate::showBatchStatus() {
  const int row = nCurRecord;
  if (row < 0 || row >= m_data->rowCount()) return;
  const QString name = QFileInfo(m_data->value(row, kName).toString()).fileName();
  setStatusText(batchStatus_, tr("Converting %1 of %2: %3").arg(row + 1).arg(m_data->rowCount()).arg(name));
  batchStatus_->show();
  statusSeparator_->show();
}

QString Quorbel_AppDelegate::rowStatusText(int row) const {
  if (row < 0 || row >= m_data->rowCount()) return QString();
  const QString reason = m_data->value(row, kReason).toString();
  if (!reason.isEmpty()) return reason;
  const QString progress = m_data->value(row, kProgress).toString();
  const QString output = m_data->value(row, kOutput).toString();
  const bool finished = !progress.isEmpty() && !progress.endsWith(QLatin1Char('%')) &&
                        progress != QLatin1String("cancel") && progress != QLatin1String("error");
  if (!finished || output.isEmpty()) return QString();
  return tr("Converted into %1").arg(QDir::toNativeSeparators(output));
}

void Quorbel_AppDelegate::showRowStatus() {
  QTableView *table = ui->m_tableView;
  QItemSelectionModel *selection = table->selectionModel();
  int row = -1;
  if (selection) {
    const QModelIndex current = selection->currentIndex();
    row = current.isValid() && selection->isRowSelected(current.row(), QModelIndex()) ? current.row()
                                                                                      : firstSelectedRow(table);
  }
  setStatusText(rowStatus_, rowStatusText(row));
}

void Quorbel_AppDelegate::setStatusText(QLabel *label, const QString &text) {
  label->setProperty(kFullText, text);
  label->setToolTip(text);
  fitStatusLabels();
}

void Quorbel_AppDelegate::fitStatusLabels() {
  // The file being converted takes what it needs, at most half the bar; the row's text
  // the rest. Each is shortened in its middle to fit.
  const QString batch = batchStatus_->property(kFullText).toString();
  const QFontMetrics metrics = batchStatus_->fontMetrics();
  batchStatus_->setText(metrics.elidedText(batch, Qt::ElideMiddle, std::max(ui->statusbar->width() / 2, 40)));
  const QString row = rowStatus_->property(kFullText).toString();
  rowStatus_->setText(rowStatus_->fontMetrics().elidedText(row, Qt::ElideMiddle, std::max(rowStatus_->width(), 40)));
}

QString Quorbel_AppDelegate::quitHeadline() const {
  if (rowPhase_ == kBatchEnded || !isBatchRunning()) return tr("The conversion has ended. Quit now?");
  return tr("A conversion is running. Quit now?");
}

QString Quorbel_AppDelegate::quitConsequences() const {
  if (rowPhase_ == kBatchEnded || !isBatchRunning()) return consequencesAt(kBatchEnded, 0, QString(), 0, 0);
  const int total = m_data->rowCount();
  const int row = nCurRecord;
  const bool haveRow = rowPhase_ != kNoRowYet && row >= 0 && row < total;
  const QString source = haveRow ? sourceText(row) : QString();
  const int kept = batchKept_ + (rowPhase_ == kWritten ? 1 : 0);
  return consequencesAt(rowPhase_, rowFormat_, source, kept, haveRow ? total - row - 1 : 0);
}

QString Quorbel_AppDelegate::sourceText(int row) const {
  const QString name = QFileInfo(m_data->value(row, kName).toString()).fileName();
  return tr("\"%1\" (%2 of %3)").arg(name).arg(row + 1).arg(m_data->rowCount());
}

QList<QPair<QString, QString>> Quorbel_AppDelegate::quitTexts() const {
  const QString running = tr("A conversion is running. Quit now?");
  QList<QPair<QString, QString>> texts{
      {tr("The conversion has ended. Quit now?"), consequencesAt(kBatchEnded, 0, QString(), 0, 0)}};
  const int total = m_data->rowCount();
  for (int format : {0, 1}) {
    texts.append({running, consequencesAt(kNoRowYet, format, QString(), 0, 0)});
    // Each row as it names itself, with the files after it and the counts of files kept
    // that word the text differently (none, one, and the most it can reach, with it).
    for (int row = 0; row < total; ++row) {
      const QString source = sourceText(row);
      for (int phase : {int(kPages), int(kWriting), int(kWritten), int(kRowNotKept)})
        for (int kept : {0, 1, row + 1})
          texts.append({running, consequencesAt(phase, format, source, kept, total - row - 1)});
    }
  }
  return texts;
}

QString Quorbel_AppDelegate::consequencesAt(int phase, int format, const QString &source, int kept,
                                            int left) const {
  if (phase == kBatchEnded) return tr("The conversion has ended, and every file it converted is kept.");
  QString now;
  switch (phase) {
    case kNoRowYet:
      now = tr("Yes stops the batch before its first file.");
      break;
    case kPages:
      now = format == 0 ? tr("Yes stops the conversion of %1 after its current page; its text file keeps "
                             "the text of the pages converted so far.")
                              .arg(source)
                        : tr("Yes stops the conversion of %1 after its current page, and nothing of it is kept.")
                              .arg(source);
      break;
    case kWriting:
      // Plain text keeps its pages whatever comes; the other formats are stopped.
      now = format == 0
                ? tr("%1 is converted, and its text file is being closed: it is kept.").arg(source)
                : tr("The file of %1 is being written: Yes stops that, and nothing of it is kept.").arg(source);
      break;
    case kWritten:
    case kRowKept:
      now = tr("%1 is converted, and its file is kept.").arg(source);
      break;
    default:
      now = tr("%1 was not converted.").arg(source);
      break;
  }
  QString keptText;
  if (kept == 0)
    keptText = tr("No file of this batch is finished yet.");
  else if (kept == 1)
    keptText = tr("The 1 file finished so far is kept.");
  else
    keptText = tr("The %1 files finished so far are kept.").arg(kept);
  QString leftText;
  if (left == 1)
    leftText = tr("The 1 file after it is not converted.");
  else if (left > 1)
    leftText = tr("The %1 files after it are not converted.").arg(left);
  QString text = now + QLatin1Char(' ') + keptText;
  if (!leftText.isEmpty()) text += QLatin1Char(' ') + leftText;
  return text;
}

void Quorbel_AppDelegate::showSavePath() {
  QString folder = QDir::toNativeSeparators(strSavePath);
  if (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  QLabel *label = ui->savepath;
  label->setToolTip(folder);
  label->setText(label->fontMetrics().elidedText(folder, Qt::ElideMiddle, std::max(label->width(), 40)));
}
