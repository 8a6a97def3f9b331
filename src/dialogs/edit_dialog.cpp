/*
 * Builds the tag edit dialog at fixed pixel positions and moves text between its controls and one
 * row of the list. Construction fills boxes_ and holds_, indexed by EditBox and EditHold, and maps
 * each field's controls to their hold for Ctrl+H. A show that the program starts resets the
 * controls and loads the focused row. Write stores the controls as one undo step and ticks the
 * row, and Up and Down store before they step. Every child's key presses are filtered, so the
 * dialog's shortcuts win over the focused control. ShowFields counts its depth so that the total
 * length is refreshed once per fill.
 */
#include "dialogs/edit_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "components/list_history.h"
#include "components/prompt.h"
#include "components/qt_text.h"
#include "components/radio_group.h"
#include "components/tag_list_model.h"
#include "components/window_snap.h"
#include "platform/path_text.h"

namespace quenda {

namespace {

using B = EditBox;
using H = EditHold;

// Height of every field line; boxes and labels take it whole.
constexpr int kRowHeight = 20;
constexpr int kHoldWidth = 13;
// Hold boxes are centred in a line: (20 - 17) / 2 puts them 1 px below the line's top.
constexpr int kHoldHeight = 17;

// One caption per emulator index, in TypeNameText order, so a radio item's index is the value the
// rules read. Both emulator groups use this list.
QStringList EmulatorItems() {
  QStringList items;
  for (int i = 0; i < kEmulatorItems; ++i) items << ToQString(TypeNameText(i));
  return items;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

TID6_EDIT::TID6_EDIT(const DialogContext& context, QWidget* parent, EditDialogOptions options)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      context_(context),
      today_(std::move(options.today)) {
  // With no clock given, the "!" date buttons read the system's local date.
  if (!today_) {
    today_ = [] {
      const QDate d = QDate::currentDate();
      return Date{d.year(), d.month(), d.day()};
    };
  }
  // The title stays this until LoadRow replaces it with the row's file name.
  setObjectName(QStringLiteral("ID6_EDIT"));
  setWindowTitle(QStringLiteral("ID6_EDIT"));
  setFont(PixelFont("Tahoma", 11));
  // Every geometry below is absolute within this fixed 588 x 608 client area.
  setFixedSize(588, 608);

  // BuildButtons connects the date and amplification buttons that these two builders create, so it
  // must run after them.
  BuildId666Group();
  BuildXid6Group();
  BuildButtons();
  // The emulators' captions whole in whatever font stands in for Tahoma.
  for (RadioGroup* group : {RG_ID666_emulator, RG_ID666_tagformat, RG_XID6_emulator}) {
    WidenToFit(*group);
  }
  // Both need every control to exist: the tab chain names them all and MapHolds reads boxes_ and
  // the radio groups.
  SetTabOrder();
  MapHolds();

  // Each box's textChanged goes to one handler, chosen by the box's kind; box is captured by value
  // so each lambda keeps its own.
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    const auto box = static_cast<EditBox>(i);
    connect(boxes_[i], &QLineEdit::textChanged, this, [this, box] {
      if (IsXid6TimeBox(box)) {
        E_XID6_EditTimeChange(box);
      } else {
        E_ID666_MaxLengthCheck(box);
      }
    });
  }

  // Keys reach the dialog before the control that has the focus.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  // With a null snapper this installs nothing; otherwise the watch belongs to the dialog.
  AttachSnapper(this, context_.snapper);
}

// All widgets are children of the dialog or its groups, so QObject deletes them; nothing here
// frees them by hand.
TID6_EDIT::~TID6_EDIT() = default;

// Every slot of boxes_ must be filled through here before ReadControls or ShowFields run, because
// both dereference each entry.
QLineEdit* TID6_EDIT::AddBox(QWidget* parent, EditBox box, const char* name, int x, int y,
                             int width, bool latinOnly) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setGeometry(x, y, width, kRowHeight);
  // The textChanged handler also applies CutToBoxLength with this same limit.
  edit->setMaxLength(kEditBoxMaxLength[Index(box)]);
  if (latinOnly) {
    // Numbers and single letters: an input method would only get in the way.
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
  }
  boxes_[Index(box)] = edit;
  return edit;
}

// Every slot of holds_ must be filled through here; ResetControls and ReadHolds dereference each
// one. For example, a line at y 33 gets its hold at y 34, 17 px square.
QCheckBox* TID6_EDIT::AddHold(QWidget* parent, EditHold hold, const char* name, int x, int y) {
  auto* box = new QCheckBox(parent);
  box->setObjectName(QLatin1String(name));
  box->setGeometry(x, y + (kRowHeight - kHoldHeight) / 2, kHoldWidth + 4, kHoldHeight);
  // No Tab stop, and a click leaves the focus on the field: Ctrl+H ticks
  // the hold of the field with the focus.
  box->setFocusPolicy(Qt::NoFocus);
  holds_[static_cast<std::size_t>(hold)] = box;
  return box;
}

namespace {

// The default width of 70 ends labels before the boxes, which start at x 80.
QLabel* AddLabel(QWidget* parent, const QString& text, int x, int y, int width = 70) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, width, kRowHeight);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

// Every dialog button is built here, so none of them is ever auto-default.
QPushButton* AddButton(QWidget* parent, const char* name, const QString& caption, int x, int y,
                       int width, int height) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(x, y, width, height);
  // Enter belongs to the dialog's store, not to whichever button is default.
  button->setAutoDefault(false);
  return button;
}

QGroupBox* AddGroup(QWidget* parent, const char* name, const QString& caption, const QRect& at) {
  auto* group = new QGroupBox(caption, parent);
  group->setObjectName(QLatin1String(name));
  group->setGeometry(at);
  return group;
}

// Sits at the group's top left; ticked means the block is absent (id666Absent or xid6Absent in
// ReadControls).
QCheckBox* AddAbsentBox(QWidget* parent, const char* name) {
  auto* box = new QCheckBox(QStringLiteral("無効"), parent);
  box->setObjectName(QLatin1String(name));
  box->setGeometry(8, 16, 60, kHoldHeight);
  return box;
}

// Items are laid out in columns columns, in the order of items.
RadioGroup* AddRadioGroup(QWidget* parent, const char* name, const QString& caption,
                          const QStringList& items, int columns, const QRect& at) {
  auto* group = new RadioGroup(caption, items, {.columns = columns}, parent);
  group->setObjectName(QLatin1String(name));
  group->setGeometry(at);
  return group;
}

// The wider dimension picks the shape: 17 x 1 gives a horizontal line, 1 x 72 a vertical one.
void AddLine(QWidget* parent, const char* name, int x, int y, int width, int height) {
  auto* line = new QFrame(parent);
  line->setObjectName(QLatin1String(name));
  line->setFrameShape(width >= height ? QFrame::HLine : QFrame::VLine);
  line->setFrameShadow(QFrame::Plain);
  line->setLineWidth(1);
  line->setGeometry(x, y, width, height);
}

}  // namespace

// A text field: label, box and hold box on one line.
struct TID6_EDIT::TextRow {
  // The first box of the line; its label text is UTF-8 and goes through fromUtf8.
  EditBox box;
  const char* name;
  const char* holdName;
  EditHold hold;
  const char* label;
  // y is the line's top in the group, width the box's width.
  int y, width;
};

// The three date boxes of a block, with their "!" button and hold box.
struct TID6_EDIT::DateRow {
  // Month and day are the two EditBox values right after year, so the enum must keep year, month
  // and day consecutive.
  EditBox year;
  const char* names[3];
  const char* button;
  const char* holdName;
  EditHold hold;
};

// Label at x 8, box at x 80, hold at x 266, so the holds of all text lines stand in one column.
void TID6_EDIT::AddTextRow(QWidget* group, const TextRow& r) {
  AddLabel(group, QString::fromUtf8(r.label), 8, r.y);
  AddBox(group, r.box, r.name, 80, r.y, r.width, false);
  AddHold(group, r.hold, r.holdName, 266, r.y);
}

// Both blocks put their date at y 129, between the dumper line at 105 and the comment line at 153.
// The year box spans x 80 to 116 with its unit at 118, the month 132 to 156 with its unit at 158,
// and the day 172 to 196 with its unit at 198.
QPushButton* TID6_EDIT::AddDateRow(QWidget* group, const DateRow& r) {
  constexpr int y = 129;
  const QString units[3] = {QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日")};
  constexpr int x[3] = {80, 132, 172};
  constexpr int width[3] = {36, 24, 24};
  AddLabel(group, QStringLiteral("作成月日"), 8, y);
  for (int i = 0; i < 3; ++i) {
    AddBox(group, static_cast<EditBox>(Index(r.year) + static_cast<std::size_t>(i)), r.names[i],
           x[i], y, width[i], true);
    AddLabel(group, units[i], x[i] + width[i] + 2, y, 12);
  }
  AddHold(group, r.hold, r.holdName, 266, y);
  return AddButton(group, r.button, QStringLiteral("!"), 232, y, 17, 20);
}

// The text lines step by 24 from y 33. The ID666 dumper box is 110 wide where the XID6 one is 180.
void TID6_EDIT::BuildId666Group() {
  GB_ID666 = AddGroup(this, "GB_ID666", QStringLiteral("ID666"), QRect(8, 8, 553, 209));
  QWidget* g = GB_ID666;
  C_ID666_tagexists = AddAbsentBox(g, "C_ID666_tagexists");

  const TextRow texts[] = {
      {B::Id6SongTitle, "E_ID666_songtitle", "C_ID666_songtitle", H::Id6SongTitle, "曲名", 33, 180},
      {B::Id6GameTitle, "E_ID666_gametitle", "C_ID666_gametitle", H::Id6GameTitle, "ゲーム名", 57,
       180},
      {B::Id6Artist, "E_ID666_artist", "C_ID666_artist", H::Id6Artist, "作曲者", 81, 180},
      {B::Id6Dumper, "E_ID666_dumper", "C_ID666_dumper", H::Id6Dumper, "SPC作成者", 105, 110},
      {B::Id6Comment, "E_ID666_comment", "C_ID666_comment", H::Id6Comment, "コメント", 153, 180},
  };
  for (const TextRow& r : texts) AddTextRow(g, r);
  B_ID666_CalcDate =
      AddDateRow(g, {B::Id6Year,
                     {"E_ID666_dumpdate_y", "E_ID666_dumpdate_m", "E_ID666_dumpdate_d"},
                     "B_ID666_CalcDate",
                     "C_ID666_dumpdate",
                     H::Id6DumpDate});

  // Song time and fade share one line; the song time's hold at x 116 stands between them.
  AddLabel(g, QStringLiteral("再生時間(秒)"), 8, 177);
  AddBox(g, B::Id6SongTime, "E_ID666_songtime", 80, 177, 32, true);
  AddHold(g, H::Id6SongTime, "C_ID666_songtime", 116, 177);
  AddLabel(g, QStringLiteral("フェード(ms)"), 140, 177, 72);
  AddBox(g, B::Id6FadeLength, "E_ID666_fadelength", 214, 177, 44, true);
  AddHold(g, H::Id6FadeLength, "C_ID666_fadelength", 266, 177);

  // The group's hold stands just right of it, at x 534, halfway down.
  RG_ID666_emulator = AddRadioGroup(g, "RG_ID666_emulator", QStringLiteral("SPC作成元"),
                                    EmulatorItems(), 3, QRect(286, 12, 244, 100));
  AddHold(g, H::Id6Emulator, "C_ID666_emulator", 534, 52);
  RG_ID666_tagformat = AddRadioGroup(g, "RG_ID666_tagformat", QStringLiteral("タグ種別"),
                                     {QStringLiteral("テキスト"), QStringLiteral("バイナリ")}, 2,
                                     QRect(286, 116, 244, 44));
  AddHold(g, H::Id6TagFormat, "C_ID666_tagformat", 534, 130);

  // The copy buttons sit at the group's bottom right; the "重" button is the second of each pair.
  B_ID6_ToXID6 = AddButton(g, "B_ID6_ToXID6", QStringLiteral("ID666 -> XID6↓"), 416, 176, 97, 25);
  B_ID6_ToXID6OR = AddButton(g, "B_ID6_ToXID6OR", QStringLiteral("重↓"), 512, 176, 33, 25);
}

void TID6_EDIT::BuildXid6Group() {
  // Starts 6 px below the ID666 group, which ends at y 8 + 209 = 217.
  GB_XID6 = AddGroup(this, "GB_XID6", QStringLiteral("XID6"), QRect(8, 223, 553, 345));
  QWidget* g = GB_XID6;
  C_XID6_tagxid6exists = AddAbsentBox(g, "C_XID6_tagxid6exists");

  const TextRow texts[] = {
      {B::Xid6SongTitle, "E_XID6_songtitle", "C_XID6_songtitle", H::Xid6SongTitle, "曲名", 33, 180},
      {B::Xid6GameTitle, "E_XID6_gametitle", "C_XID6_gametitle", H::Xid6GameTitle, "ゲーム名", 57,
       180},
      {B::Xid6Artist, "E_XID6_artist", "C_XID6_artist", H::Xid6Artist, "作曲者", 81, 180},
      {B::Xid6Dumper, "E_XID6_dumper", "C_XID6_dumper", H::Xid6Dumper, "SPC作成者", 105, 180},
      {B::Xid6Comment, "E_XID6_comment", "C_XID6_comment", H::Xid6Comment, "コメント", 153, 180},
      {B::Xid6OstTitle, "E_XID6_osttitle", "C_XID6_osttitle", H::Xid6OstTitle, "サントラ名", 177,
       180},
      {B::Xid6Publisher, "E_XID6_publisher", "C_XID6_publisher", H::Xid6Publisher, "発売元", 201,
       180},
  };
  for (const TextRow& r : texts) AddTextRow(g, r);
  B_XID6_CalcDate = AddDateRow(g, {B::Xid6Year,
                                   {"E_XID6_dumpdate_y", "E_XID6_dumpdate_m", "E_XID6_dumpdate_d"},
                                   "B_XID6_CalcDate",
                                   "C_XID6_dumpdate",
                                   H::Xid6DumpDate});

  // The lengths: hours, minutes and seconds with full-width colons between.
  struct TimeRow {
    EditBox first;
    const char* names[3];
    const char* holdName;
    EditHold hold;
    const char* label;
    int y;
  };
  // Each row's hours, minutes and seconds are the EditBox values first, first + 1 and first + 2.
  const TimeRow times[] = {
      {B::Xid6IntroH,
       {"E_XID6_introduction_len_h", "E_XID6_introduction_len_m", "E_XID6_introduction_len_s"},
       "C_XID6_introduction_len",
       H::Xid6Intro,
       "イントロ",
       224},
      {B::Xid6LoopH,
       {"E_XID6_loop_len_h", "E_XID6_loop_len_m", "E_XID6_loop_len_s"},
       "C_XID6_loop_len",
       H::Xid6Loop,
       "ループ",
       248},
      {B::Xid6EndH,
       {"E_XID6_end_len_h", "E_XID6_end_len_m", "E_XID6_end_len_s"},
       "C_XID6_end_len",
       H::Xid6End,
       "終了",
       272},
  };
  for (const TimeRow& r : times) {
    AddLabel(g, QString::fromUtf8(r.label), 8, r.y);
    // Boxes at x 80, 110 and 140, each 20 wide; the colons at 101 and 131 fall in the gaps after
    // the first two.
    for (int i = 0; i < 3; ++i) {
      AddBox(g, static_cast<EditBox>(Index(r.first) + static_cast<std::size_t>(i)), r.names[i],
             80 + 30 * i, r.y, 20, true);
      if (i < 2) AddLabel(g, QStringLiteral("："), 101 + 30 * i, r.y, 9);
    }
    // The loop's hold comes before its count, whose own hold lines up with
    // the holds of the other lengths.
    AddHold(g, r.hold, r.holdName, r.hold == H::Xid6Loop ? 163 : 214, r.y);
  }
  // The loop hold ends at 163 + 17 = 180, so the "x" at 182 and the count box from 191 to 211
  // follow it, and the count's hold at 214 lines up with the others.
  AddLabel(g, QStringLiteral("x"), 182, 248, 8);
  AddBox(g, B::Xid6LoopCount, "E_XID6_loopcount", 191, 248, 20, true);
  AddHold(g, H::Xid6LoopCount, "C_XID6_loopcount", 214, 248);

  AddLabel(g, QStringLiteral("フェード"), 8, 296);
  // The fade has a seconds box only.
  AddBox(g, B::Xid6Fade, "E_XID6_fade_len_s", 80, 296, 20, true);
  AddHold(g, H::Xid6Fade, "C_XID6_fade_len", 214, 296);

  AddLabel(g, QStringLiteral("ミュート"), 8, 320);
  // The voices are neither boxes nor holds: they live in C_XID6_channeldis, 16 px apart from x 80,
  // and all share the one Xid6Mute hold.
  for (int i = 0; i < kMuteVoices; ++i) {
    auto* voice = new QCheckBox(QStringLiteral("C_Mute%1").arg(i + 1), g);
    voice->setObjectName(QStringLiteral("C_XID6_channeldis%1").arg(i + 1));
    // Only the box shows; the caption lies beyond the widget's width.
    voice->setGeometry(80 + 16 * i, 320 + (kRowHeight - kHoldHeight) / 2, 16, kHoldHeight);
    C_XID6_channeldis[static_cast<std::size_t>(i)] = voice;
  }
  AddHold(g, H::Xid6Mute, "C_XID6_channeldis", 214, 320);

  // A bracket joins the four lengths and points at their total.
  AddLine(g, "SH_01", 235, 234, 17, 1);
  // The vertical stroke at x 252 joins the top tick at y 234 (intro row) to the bottom one at 305
  // (fade row). SH_04 at y 269 points right at the total label, whose 13 px start at 263.
  AddLine(g, "SH_02", 252, 234, 1, 72);
  AddLine(g, "SH_03", 235, 305, 17, 1);
  AddLine(g, "SH_04", 252, 269, 17, 1);
  // Starts at zero; RefreshTotalTime rewrites it.
  L_XID6_totaltime = new QLabel(QStringLiteral("00:00:00"), g);
  L_XID6_totaltime->setObjectName(QStringLiteral("L_XID6_totaltime"));
  L_XID6_totaltime->setGeometry(275, 263, 60, 13);

  // The same captions and layout as the ID666 emulator group.
  RG_XID6_emulator = AddRadioGroup(g, "RG_XID6_emulator", QStringLiteral("SPC作成元"),
                                   EmulatorItems(), 3, QRect(286, 12, 244, 100));
  AddHold(g, H::Xid6Emulator, "C_XID6_emulator", 534, 52);

  AddLabel(g, QStringLiteral("発売年"), 290, 120, 60);
  AddBox(g, B::Xid6CopyrightYear, "E_XID6_copyrightyear", 354, 120, 36, true);
  AddHold(g, H::Xid6CopyrightYear, "C_XID6_copyrightyear", 534, 120);
  AddLabel(g, QStringLiteral("ディスク"), 290, 144, 60);
  AddBox(g, B::Xid6OstDisc, "E_XID6_ostdisc", 354, 144, 22, true);
  AddHold(g, H::Xid6OstDisc, "C_XID6_ostdisc", 534, 144);
  AddLabel(g, QStringLiteral("トラック"), 290, 168, 60);
  AddBox(g, B::Xid6OstTrack, "E_XID6_osttrack", 354, 168, 22, true);
  // The suffix box sits right after the track box (354 + 22 = 376), and both share the
  // Xid6OstTrack hold.
  AddBox(g, B::Xid6OstTrackSuffix, "E_XID6_osttrack_opt", 376, 168, 16, true);
  AddHold(g, H::Xid6OstTrack, "C_XID6_osttrack", 534, 168);

  AddLabel(g, QStringLiteral("音量倍率"), 350, 280, 56);
  AddBox(g, B::Xid6Amp, "E_XID6_amp", 410, 280, 56, true);
  B_XID6_CalcAmp = AddButton(g, "B_XID6_CalcAmp", QStringLiteral("!"), 470, 280, 17, 20);
  AddHold(g, H::Xid6Amp, "C_XID6_amp", 492, 280);

  B_XID6_ToID666 =
      AddButton(g, "B_XID6_ToID666", QStringLiteral("XID6 -> ID666↑"), 416, 312, 97, 25);
  B_XID6_ToID666OR = AddButton(g, "B_XID6_ToID666OR", QStringLiteral("重↑"), 512, 312, 33, 25);
}

// The two block holds stand at x 568, outside the groups, whose right edge is 8 + 553 = 561.
void TID6_EDIT::BuildButtons() {
  // The group holds stand outside their group boxes, at their top right.
  AddHold(this, H::Id666, "C_ID666", 568, 8);
  AddHold(this, H::Xid6, "C_XID6", 568, 224);

  // All five buttons share the bottom row at y 576.
  B_Write = AddButton(this, "B_Write", QStringLiteral("登録"), 8, 576, 65, 25);
  B_Clear = AddButton(this, "B_Clear", QStringLiteral("クリア"), 80, 576, 65, 25);
  B_Down = AddButton(this, "B_Down", QStringLiteral("↓"), 152, 576, 25, 25);
  B_Up = AddButton(this, "B_Up", QStringLiteral("↑"), 184, 576, 25, 25);
  B_Close = AddButton(this, "B_Close", QStringLiteral("閉じる"), 496, 576, 65, 25);

  connect(B_Write, &QPushButton::clicked, this, &TID6_EDIT::B_WriteClick);
  connect(B_Clear, &QPushButton::clicked, this, &TID6_EDIT::B_ClearClick);
  connect(B_Down, &QPushButton::clicked, this, &TID6_EDIT::B_DownClick);
  connect(B_Up, &QPushButton::clicked, this, &TID6_EDIT::B_UpClick);
  connect(B_Close, &QPushButton::clicked, this, &TID6_EDIT::B_CloseClick);
  connect(B_ID6_ToXID6, &QPushButton::clicked, this, &TID6_EDIT::B_ID6_ToXID6Click);
  connect(B_ID6_ToXID6OR, &QPushButton::clicked, this, &TID6_EDIT::B_ID6_ToXID6ORClick);
  connect(B_XID6_ToID666, &QPushButton::clicked, this, &TID6_EDIT::B_XID6_ToID666Click);
  connect(B_XID6_ToID666OR, &QPushButton::clicked, this, &TID6_EDIT::B_XID6_ToID666ORClick);
  connect(B_ID666_CalcDate, &QPushButton::clicked, this, &TID6_EDIT::B_ID666_CalcDateClick);
  connect(B_XID6_CalcDate, &QPushButton::clicked, this, &TID6_EDIT::B_XID6_CalcDateClick);
  connect(B_XID6_CalcAmp, &QPushButton::clicked, this, &TID6_EDIT::B_XID6_CalcAmpClick);
}

// The widgets are listed in visual order and then chained pairwise, so a new field needs an entry
// here at its place.
void TID6_EDIT::SetTabOrder() {
  std::vector<QWidget*> order;
  const auto boxes = [&](std::initializer_list<EditBox> list) {
    for (EditBox box : list) order.push_back(Box(box));
  };
  // A group's items stand together; only the chosen one is a stop.
  const auto items = [&](const RadioGroup* group) {
    // Every item goes in; which of them is a Tab stop is left to the radio buttons.
    for (int i = 0; i < group->Count(); ++i) order.push_back(group->Item(i));
  };

  order.push_back(C_ID666_tagexists);
  // The date boxes and their "!" come right after the dumper, as the date line stands between
  // dumper and comment.
  boxes({B::Id6SongTitle, B::Id6GameTitle, B::Id6Artist, B::Id6Dumper, B::Id6Year, B::Id6Month,
         B::Id6Day});
  order.push_back(B_ID666_CalcDate);
  boxes({B::Id6Comment, B::Id6SongTime, B::Id6FadeLength});
  items(RG_ID666_emulator);
  items(RG_ID666_tagformat);
  order.push_back(B_ID6_ToXID6);
  order.push_back(B_ID6_ToXID6OR);

  order.push_back(C_XID6_tagxid6exists);
  boxes({B::Xid6SongTitle, B::Xid6GameTitle, B::Xid6Artist, B::Xid6Dumper, B::Xid6Year,
         B::Xid6Month, B::Xid6Day});
  order.push_back(B_XID6_CalcDate);
  boxes({B::Xid6Comment, B::Xid6OstTitle, B::Xid6Publisher, B::Xid6IntroH, B::Xid6IntroM,
         B::Xid6IntroS, B::Xid6LoopH, B::Xid6LoopM, B::Xid6LoopS, B::Xid6LoopCount, B::Xid6EndH,
         B::Xid6EndM, B::Xid6EndS, B::Xid6Fade});
  // The voices follow the fade, in voice order.
  order.insert(order.end(), C_XID6_channeldis.begin(), C_XID6_channeldis.end());
  items(RG_XID6_emulator);
  boxes({B::Xid6CopyrightYear, B::Xid6OstDisc, B::Xid6OstTrack, B::Xid6OstTrackSuffix,
         B::Xid6Amp});
  order.push_back(B_XID6_CalcAmp);
  order.push_back(B_XID6_ToID666);
  order.push_back(B_XID6_ToID666OR);

  order.insert(order.end(), {B_Write, B_Clear, B_Down, B_Up, B_Close});
  // Links each widget to the one before it. For [a, b, c] the calls are (a, b) and (b, c); a list
  // of one or zero widgets makes no call.
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

// The radio groups are keyed by the group widget, not by their items; ToggleFocusedHold walks up
// from a focused item until it finds the group.
void TID6_EDIT::MapHolds() {
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    holdOf_.insert(boxes_[i], HoldOfBox(static_cast<EditBox>(i)));
  }
  holdOf_.insert(C_ID666_tagexists, HoldOf(kColId6Valid));
  holdOf_.insert(C_XID6_tagxid6exists, HoldOf(kColXid6Valid));
  holdOf_.insert(RG_ID666_emulator, HoldOf(kColId6Emulator));
  holdOf_.insert(RG_ID666_tagformat, HoldOf(kColId6TagFormat));
  holdOf_.insert(RG_XID6_emulator, HoldOf(kColXid6Emulator));
  for (QCheckBox* voice : C_XID6_channeldis) holdOf_.insert(voice, HoldOf(kColXid6Mute));
}

// ---------------------------------------------------------------------------
// Showing, loading and storing

void TID6_EDIT::showEvent(QShowEvent* event) {
  // Spontaneous shows come from the window system, for example a restore after minimising.
  // Reloading only on the program's show keeps the user's edits through those.
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TID6_EDIT::FormShow() {
  // The row is asked at each show, so the dialog opens on the row focused at that moment.
  const auto focused = context_.focusedRow();
  // With -1 LoadRow does nothing, and the controls stay reset.
  EditRowIndex = focused ? static_cast<std::int32_t>(*focused) : -1;
  // Resetting unticks the holds, so the first row loads in full; holds only keep fields across Up
  // and Down.
  ResetControls();
  LoadRow();
}

// Reads the model's size on each call and rejects -1 as well as any index past the end.
bool TID6_EDIT::HasRow() const {
  return EditRowIndex >= 0 && static_cast<std::size_t>(EditRowIndex) < context_.model.size();
}

// A snapshot of every control; the box texts are taken as UTF-16.
EditFields TID6_EDIT::ReadControls() const {
  EditFields f;
  f.id666Absent = C_ID666_tagexists->isChecked();
  f.xid6Absent = C_XID6_tagxid6exists->isChecked();
  for (std::size_t i = 0; i < boxes_.size(); ++i) f.boxes[i] = ToU16(boxes_[i]->text());
  f.id666Emulator = RG_ID666_emulator->ItemIndex();
  f.id666TagFormat = RG_ID666_tagformat->ItemIndex();
  f.xid6Emulator = RG_XID6_emulator->ItemIndex();
  for (std::size_t i = 0; i < f.mute.size(); ++i) f.mute[i] = C_XID6_channeldis[i]->isChecked();
  return f;
}

EditHolds TID6_EDIT::ReadHolds() const {
  EditHolds holds;
  for (std::size_t i = 0; i < holds_.size(); ++i) {
    holds.Set(static_cast<EditHold>(i), holds_[i]->isChecked());
  }
  return holds;
}

// Above zero, showDepth_ marks a fill in progress. Only the outermost call refreshes the total,
// and only when lengthChanged_ was set meanwhile.
void TID6_EDIT::ShowFields(const EditFields& f) {
  ++showDepth_;
  C_ID666_tagexists->setChecked(f.id666Absent);
  C_XID6_tagxid6exists->setChecked(f.xid6Absent);
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    const QString text = ToQString(f.boxes[i]);
    // Leaving an unchanged text alone sends no textChanged and keeps the cursor where it was.
    if (boxes_[i]->text() == text) continue;
    boxes_[i]->setText(text);
    // A text the program puts in shows from its start, not scrolled to
    // its end.
    boxes_[i]->setCursorPosition(0);
  }
  RG_ID666_emulator->SetItemIndex(f.id666Emulator);
  RG_ID666_tagformat->SetItemIndex(f.id666TagFormat);
  RG_XID6_emulator->SetItemIndex(f.xid6Emulator);
  for (std::size_t i = 0; i < f.mute.size(); ++i) C_XID6_channeldis[i]->setChecked(f.mute[i]);
  --showDepth_;
  if (showDepth_ == 0 && lengthChanged_) {
    lengthChanged_ = false;
    RefreshTotalTime();
  }
}

// Holds are unticked first, so a LoadRow after this replaces every field.
void TID6_EDIT::ResetControls() {
  for (QCheckBox* hold : holds_) hold->setChecked(false);
  ShowFields(EditFields{});
}

void TID6_EDIT::LoadRow() {
  if (!HasRow()) return;
  // Copies the row's packed texts; the title then shows the file name of its full path.
  const PackedTexts row = context_.model.list().row(static_cast<std::size_t>(EditRowIndex)).texts;
  setWindowTitle(ToQString(FileNameText(TextToPath(row[kColFullPath]))));
  // Starts from the controls as they stand, so LoadFields can keep the held fields' present values
  // while it fills the others from row.
  EditFields f = ReadControls();
  LoadFields(row, ReadHolds(), context_.codePage, f);
  ShowFields(f);
}

// The texts and the tick go into one history step, so one undo reverts both. f is captured by
// reference, so ShowFields below shows f as the store left it.
void TID6_EDIT::B_WriteClick() {
  if (!HasRow()) return;
  const auto row = static_cast<std::size_t>(EditRowIndex);
  TagListModel& model = context_.model;
  EditFields f = ReadControls();
  context_.history.Do(QStringLiteral("タグ編集"), [&] {
    model.list().SetTexts(row, StoreFields(f, model.list().row(row).texts.Unpack()));
    model.list().SetChecked(row, true);
  });
  // The rules empty the boxes whose values they dropped, so the user sees
  // what was not stored.
  ShowFields(f);
}

// Declining leaves everything as it is; accepting also unticks every hold.
void TID6_EDIT::B_ClearClick() {
  if (!context_.prompt.Confirm(this, QStringLiteral("入力内容を初期化します\nよろしいですか?"))) {
    return;
  }
  ResetControls();
}

// Stores even on the last row. For example, with 5 rows and index 4, 4 + 1 >= 5, so the row is
// stored and the dialog stays. With no row the store does nothing and HasRow ends it.
void TID6_EDIT::B_DownClick() {
  B_WriteClick();
  if (!HasRow() || static_cast<std::size_t>(EditRowIndex) + 1 >= context_.model.size()) return;
  ++EditRowIndex;
  LoadRow();
}

// HasRow is tested first so that -1 never reaches the comparison with 0.
void TID6_EDIT::B_UpClick() {
  B_WriteClick();
  if (!HasRow() || EditRowIndex == 0) return;
  --EditRowIndex;
  LoadRow();
}

// The edit command sets WA_DeleteOnClose, so this close also deletes the dialog.
void TID6_EDIT::B_CloseClick() {
  reject();
}

// ---------------------------------------------------------------------------
// Keys and change handlers

bool TID6_EDIT::FormShortCut(const QKeyEvent& event) {
  const bool ctrl = event.modifiers().testFlag(Qt::ControlModifier);
  // A radio item takes its arrows: they move the choice within its group.
  const bool inRadioGroup = qobject_cast<QRadioButton*>(QApplication::focusWidget()) != nullptr;
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter stores the row and stays on it.
      B_WriteClick();
      return true;
    case Qt::Key_Escape:
      B_CloseClick();
      return true;
    // Without Ctrl these keys do nothing at all in a box: no box loses
    // text to Delete. In a radio group the arrows move the choice.
    case Qt::Key_Up:
      if (ctrl) {
        B_UpClick();
      } else if (inRadioGroup) {
        // False lets the focused radio item move the choice.
        return false;
      }
      // True swallows a plain Up everywhere else.
      return true;
    case Qt::Key_Down:
      if (ctrl) {
        B_DownClick();
      } else if (inRadioGroup) {
        return false;
      }
      return true;
    case Qt::Key_Delete:
      if (ctrl) B_ClearClick();
      // A plain Delete is swallowed as well.
      return true;
    case Qt::Key_H:
      // A plain H goes on to the focused box as typed text.
      if (!ctrl) return false;
      ToggleFocusedHold();
      return true;
    default:
      return false;
  }
}

// Installed on every child in the constructor, so the shortcuts see keys before the focused
// control. True consumes the key.
bool TID6_EDIT::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && FormShortCut(*static_cast<QKeyEvent*>(event))) {
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Covers keys that reach the dialog itself, such as when it has the focus.
void TID6_EDIT::keyPressEvent(QKeyEvent* event) {
  if (FormShortCut(*event)) return;
  QDialog::keyPressEvent(event);
}

// Walks from the focus widget up to the dialog, and the first ancestor found in holdOf_ decides
// the hold. A focused radio item finds its group this way. Focus outside the dialog, or no mapped
// ancestor, changes nothing.
void TID6_EDIT::ToggleFocusedHold() {
  for (const QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget()) {
    const auto found = holdOf_.constFind(w);
    if (found == holdOf_.constEnd()) continue;
    QCheckBox* hold = Hold(found.value());
    hold->setChecked(!hold->isChecked());
    return;
  }
}

// An unchanged size ends the handler; that is what stops the repeat that setText triggers. For
// example, with a 12-unit text, a cut to 10 and the cursor at 12, the cursor lands at 10.
void TID6_EDIT::E_ID666_MaxLengthCheck(EditBox box) {
  QLineEdit* edit = Box(box);
  const std::u16string text = ToU16(edit->text());
  const std::u16string cut = CutToBoxLength(text, kEditBoxMaxLength[Index(box)]);
  if (cut.size() == text.size()) return;
  // Setting the cut text comes back here once and finds it short enough.
  // The cursor stays where the typing left it.
  const int cursor = edit->cursorPosition();
  edit->setText(ToQString(cut));
  edit->setCursorPosition(std::min(cursor, static_cast<int>(cut.size())));
}

}  // namespace quenda
