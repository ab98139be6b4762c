#include "SheetDialogs.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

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
  setWindowModality(Qt::WindowModal);
  auto *layout = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  pdfname = new QLabel(this);
  pdfname->setObjectName(QStringLiteral("pdfname"));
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
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  }
  form->addRow(tr("O&wner password:"), pwowner);
  form->addRow(tr("&User password:"), pwuser);
  layout->addLayout(form);
  layout->addLayout(buttonRow(&okButton, &cancelButton, this));
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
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
  rangeRow->addWidget(rangepages, 1);
  layout->addLayout(rangeRow);
  layout->addLayout(buttonRow(&okButton, &cancelButton, this));
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}
