// The two sheets of the main window: passwords of a locked PDF, and its page range.
// Both are window-modal dialogs opened with open(); the controller connects their buttons.
// And the question asked when the window closes during a batch.
#pragma once
#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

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

// The quit question: a headline, what Yes does now, Yes and No (the default). It takes
// one size before it is first shown, from every text it may be given (fitTexts), and keeps
// it while it is open: a new text never resizes it or moves its buttons.
class QuitQuestion : public QDialog {
  Q_OBJECT
public:
  explicit QuitQuestion(QWidget *parent);
  // Fixes the size at the largest these headline and detail pairs need; before it is shown.
  void fitTexts(const QList<QPair<QString, QString>> &texts);
  // New texts; the size and the buttons stay as they are.
  void setTexts(const QString &headline, const QString &detail);
  QString text() const;
  QString informativeText() const;

  QPushButton *yesButton;
  QPushButton *noButton;

signals:
  // Yes, as it is pressed, before the box closes (accepted).
  void yesPressed();

private:
  QLabel *headline_;
  QLabel *detail_;
};
