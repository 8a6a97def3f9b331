// The find dialog: a text, a column and a way of comparing, handed back as a
// query for the window to select the rows it finds. It selects nothing
// itself.
#pragma once

#include <QDialog>
#include <optional>

#include "dialogs/dialog_context.h"
#include "tags/find.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quenda {

class RadioGroup;

class TID6_FIND : public QDialog {
  Q_OBJECT
 public:
  // Opens on the query accepted last in this run of the program (the first
  // time: contains, every column, no text); snaps with the snapper of
  // context; parent owns the dialog.
  TID6_FIND(const DialogContext& context, QWidget* parent);

  // Shows the dialog modally: the query on OK, none on Cancel.
  std::optional<FindQuery> Ask();

  // The query as the controls stand, and the controls set to one. A column
  // outside the table sets every column.
  FindQuery Query() const;
  void SetQuery(const FindQuery& query);

  // Remembers the query for the next opening, then closes as accepted.
  void accept() override;

 public slots:
  // Greys the text box where the mode needs no text, and offers OK only
  // for a query that can be asked, saying why not.
  void UpdateControls();

 private:
  // The controls; each carries its name as its objectName.
  QLabel* L_Text = nullptr;
  QLineEdit* E_Text = nullptr;
  QLabel* L_Column = nullptr;
  QComboBox* CB_Column = nullptr;  // every column first, then the table's
  RadioGroup* RG_Mode = nullptr;   // items in the order of FindMode
  QLabel* L_Note = nullptr;        // why OK is not offered
  QPushButton* B_Ok = nullptr;
  QPushButton* B_Cancel = nullptr;
};

}  // namespace quenda
