// The two sheets of the main window: passwords of a locked PDF, and its page range.
// Both are window-modal dialogs opened with open(); the controller connects their buttons.
#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class PasswordSheet : public QDialog {
  Q_OBJECT
public:
  explicit PasswordSheet(QWidget *parent);
  // Empties both fields, overwriting their text first.
  void clearFields();

  QLabel *pdfname;  // file name of the PDF the passwords are for
  QLineEdit *pwowner;
  QLineEdit *pwuser;
  QPushButton *okButton;
  QPushButton *cancelButton;
};

class RangeSheet : public QDialog {
  Q_OBJECT
public:
  explicit RangeSheet(QWidget *parent);

  QLabel *pdfname;
  QLabel *totalpages;
  QRadioButton *radioWhole;
  QRadioButton *radioRanges;
  QLineEdit *rangepages;
  QPushButton *okButton;
  QPushButton *cancelButton;
};
