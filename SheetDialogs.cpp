/*
 * Builds the modal dialogs the application controller opens: the password sheet, the page-range
 * sheet and the quit question. Each constructor lays out its labels and fields above a button row,
 * and Cancel or No is connected to reject. The password sheet wipes both fields on every close, by
 * either button. The quit question emits yesPressed before it accepts, so a listener acts while it
 * is still open. fitTexts sizes it once for every text it may show, and setTexts then swaps texts
 * at that fixed size.
 */
#include "SheetDialogs.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The stretch pushes both buttons to the right, Cancel before OK. OK is the default so Return
// presses it, and Cancel is not auto-default so focusing it does not take that role. Only Cancel
// is connected by the sheets below; OK's click is left to whoever holds okButton.
QHBoxLayout *buttonRow(QPushButton **ok, QPushButton **cancel, QWidget *parent) {
  auto *row = new QHBoxLayout;
  row->addStretch(1);
  *cancel = new QPushButton(QObject::tr("&Cancel"), parent);
  *ok = new QPushButton(QObject::tr("&OK"), parent);
  (*cancel)->setAutoDefault(false);
  (*ok)->setDefault(true);
  row->addWidget(*cancel);
  row->addWidget(*ok);
  return row;
}

void wipe(QLineEdit *field) {
  // Overwrite the text before dropping it, so the characters do not linger in the buffer.
  QString text = field->text();
  if (!text.isEmpty()) field->setText(QString(text.size(), QLatin1Char(' ')));
  text.fill(QChar(0));
  field->clear();
}

}  // namespace

PasswordSheet::PasswordSheet(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("setPasswrodWindow"));
  setWindowTitle(tr("Password"));
  // Window-modal blocks input to the parent window only, not to the whole application.
  setWindowModality(Qt::WindowModal);
  auto *layout = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  pdfname = new QLabel(this);
  pdfname->setObjectName(QStringLiteral("pdfname"));
  // Plain text, so a file name that looks like markup is shown as it stands.
  pdfname->setTextFormat(Qt::PlainText);
  form->addRow(tr("File:"), pdfname);
  layout->addLayout(form);
  layout->addWidget(new QLabel(tr("This PDF file is protected. Enter the owner password, the user password or both."), this));
  form = new QFormLayout;
  pwowner = new QLineEdit(this);
  pwowner->setObjectName(QStringLiteral("pwowner"));
  pwuser = new QLineEdit(this);
  pwuser->setObjectName(QStringLiteral("pwuser"));
  for (QLineEdit *field : {pwowner, pwuser}) {
    field->setEchoMode(QLineEdit::Password);
    // Asks input methods not to show, learn or predict what is typed.
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  }
  form->addRow(tr("O&wner password:"), pwowner);
  form->addRow(tr("&User password:"), pwuser);
  layout->addLayout(form);
  layout->addLayout(buttonRow(&okButton, &cancelButton, this));
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // finished fires on accept and on reject alike, so a caller must read the passwords before the
  // sheet closes; afterwards both fields are blank.
  connect(this, &QDialog::finished, this, &PasswordSheet::clearFields);
}

void PasswordSheet::clearFields() {
  wipe(pwowner);
  wipe(pwuser);
}

RangeSheet::RangeSheet(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("setSelectRangeWindow"));
  setWindowTitle(tr("Page Range"));
  setWindowModality(Qt::WindowModal);
  auto *layout = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  pdfname = new QLabel(this);
  pdfname->setObjectName(QStringLiteral("pdfname"));
  pdfname->setTextFormat(Qt::PlainText);
  totalpages = new QLabel(this);
  totalpages->setObjectName(QStringLiteral("totalpages"));
  form->addRow(tr("File:"), pdfname);
  form->addRow(tr("Pages:"), totalpages);
  layout->addLayout(form);
  radioWhole = new QRadioButton(tr("&Whole document"), this);
  radioWhole->setObjectName(QStringLiteral("radioWhole"));
  radioRanges = new QRadioButton(tr("&Pages:"), this);
  radioRanges->setObjectName(QStringLiteral("radioRanges"));
  // The group keeps the two radios exclusive although they sit in different layouts. "Whole
  // document" is the starting choice.
  auto *group = new QButtonGroup(this);
  group->addButton(radioWhole);
  group->addButton(radioRanges);
  radioWhole->setChecked(true);
  rangepages = new QLineEdit(this);
  rangepages->setObjectName(QStringLiteral("rangepages"));
  rangepages->setPlaceholderText(tr("for example 1-3,5"));
  layout->addWidget(radioWhole);
  auto *rangeRow = new QHBoxLayout;
  rangeRow->addWidget(radioRanges);
  // Stretch factor 1 gives the field all the width the radio leaves.
  rangeRow->addWidget(rangepages, 1);
  layout->addLayout(rangeRow);
  layout->addLayout(buttonRow(&okButton, &cancelButton, this));
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QuitQuestion::QuitQuestion(QWidget *parent) : QDialog(parent) {
  setWindowTitle(tr("Quit"));
  auto *icon = new QLabel(this);
  // The icon is as large as the style draws message-box icons.
  const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(side, side));
  headline_ = new QLabel(this);
  headline_->setObjectName(QStringLiteral("headline"));
  detail_ = new QLabel(this);
  detail_->setObjectName(QStringLiteral("detail"));
  for (QLabel *label : {headline_, detail_}) {
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  auto *buttons = new QDialogButtonBox(this);
  yesButton = buttons->addButton(QDialogButtonBox::Yes);
  noButton = buttons->addButton(QDialogButtonBox::No);
  yesButton->setAutoDefault(false);
  noButton->setDefault(true);
  // No has the focus and is the default, so Return or an idle keypress does not quit.
  noButton->setFocus();
  // yesPressed is emitted before accept(), so its handler runs while the dialog is still on
  // screen.
  connect(yesButton, &QPushButton::clicked, this, [this]() {
    emit yesPressed();
    accept();
  });
  connect(noButton, &QPushButton::clicked, this, &QDialog::reject);

  auto *grid = new QGridLayout(this);
  grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignLeft | Qt::AlignTop);
  grid->addWidget(headline_, 0, 1);
  grid->addWidget(detail_, 1, 1);
  // The empty row 2 is a gap, one vertical spacing high, between the texts and the buttons.
  grid->setRowMinimumHeight(2, grid->verticalSpacing());
  grid->addWidget(buttons, 3, 0, 1, 2);
}

void QuitQuestion::fitTexts(const QList<QPair<QString, QString>> &texts) {
  // Measured as the labels lay out plain text: word-wrapped in their font, inside their margins.
  ensurePolished();
  const QFontMetrics metrics(detail_->font());
  const QMargins margins = detail_->contentsMargins();
  // Sets drop repeated texts, so each distinct headline and detail is measured once.
  QSet<QString> headlines, details;
  for (const auto &[headline, detail] : texts) {
    headlines.insert(headline);
    details.insert(detail);
  }
  // One width for the text: a line as long as the longest text, or of about sixty
  // characters when that is longer, never narrower than the longest word.
  int longest = 0, longestWord = 0;
  QSet<QString> words;
  for (const QSet<QString> &set : {headlines, details}) {
    for (const QString &text : set) {
      longest = std::max(longest, metrics.horizontalAdvance(text));
      for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) words.insert(word);
    }
  }
  for (const QString &word : words) longestWord = std::max(longestWord, metrics.horizontalAdvance(word));
  // For example, with an average character width of 7 the cap is 420. A longest text of 900 gives
  // 420, one of 300 gives 300, and a longest word of 500 lifts either to 500. The screen then caps
  // it at three quarters of its width: 1080 on a 1440-wide screen.
  int width = std::max(std::min(longest, metrics.averageCharWidth() * 60), longestWord);
  if (const QScreen *screen = this->screen()) width = std::min(width, screen->availableGeometry().width() * 3 / 4);
  // Each label as high as its highest text at that width.
  auto highest = [&](const QSet<QString> &set) {
    int height = 0;
    for (const QString &text : set)
      height = std::max(height, metrics.boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX),
                                                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text)
                                    .height());
    return height;
  };
  // setFixedSize covers the whole label, so its margins are added to the text size.
  const QSize extra(margins.left() + margins.right(), margins.top() + margins.bottom());
  headline_->setFixedSize(QSize(width, highest(headlines)) + extra);
  detail_->setFixedSize(QSize(width, highest(details)) + extra);
  // A fixed size keeps the dialog from growing or jumping when setTexts changes the texts later.
  setFixedSize(sizeHint());
}

void QuitQuestion::setTexts(const QString &headline, const QString &detail) {
  // The labels are painted on the next pass of the event loop: the caller, which the
  // conversion thread waits for, does not wait for the painting.
  headline_->setText(headline);
  detail_->setText(detail);
}

// Named as a message box names its main and informative texts.
QString QuitQuestion::text() const { return headline_->text(); }

QString QuitQuestion::informativeText() const { return detail_->text(); }
