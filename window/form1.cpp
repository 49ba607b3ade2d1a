#include "window/form1.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRect>
#include <array>
#include <cstddef>
#include <filesystem>

#include "core/df3_writer.h"
#include "core/voxel_text_reader.h"
#include "window/message_box.h"
#include "window/message_texts.h"
#include "window/wait_cursor.h"

namespace voxloom {

namespace {

// Places are given in twips; Qt scales logical pixels for the screen, so 15 twips are one
// logical pixel on any display.
constexpr int kTwipsPerPixel = 15;

constexpr QRect Twips(int left, int top, int width, int height) {
  return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
          height / kTwipsPerPixel};
}

// At 9 pt "X Dimension" and "No File Opened" overflow their labels at 96 dpi; 8 pt fits.
constexpr int kDefaultPointSize = 8;

struct ControlPlace {
  const char* caption;
  QRect place;
};

// The client area lies below the menu bar.
constexpr QRect kClientArea = Twips(0, 0, 3255, 2055);
constexpr QRect kFrame1Place = Twips(0, 0, 3255, 1695);
// Indexed like the control arrays: 0..2 are x, y, z, 3 is the file row. Labels are placed
// inside Frame1, the buttons in the client area.
constexpr std::array<ControlPlace, 4> kLabel1Places{{
    {"X Dimension", Twips(240, 720, 1095, 255)},
    {"Y Dimension", Twips(240, 960, 1095, 255)},
    {"Z Dimension", Twips(240, 1200, 1095, 255)},
    {"File Loaded", Twips(240, 360, 1095, 255)},
}};
constexpr std::array<ControlPlace, 4> kLabel2Places{{
    {"0", Twips(1560, 720, 1095, 255)},
    {"0", Twips(1560, 960, 1095, 255)},
    {"0", Twips(1560, 1200, 1095, 255)},
    {"No File Opened", Twips(1560, 360, 1335, 255)},
}};
constexpr std::array<ControlPlace, 2> kCommand1Places{{
    {"&Load ASCII...", Twips(0, 1800, 1455, 255)},
    {"&Save df3...", Twips(1800, 1800, 1455, 255)},
}};

// Creates the members of a control array, named "name(index)" like their objects.
template <class Control, std::size_t N>
void CreateControlArray(std::array<Control*, N>& controls, const char* name,
                        const std::array<ControlPlace, N>& places, QWidget* parent) {
  for (std::size_t i = 0; i < N; ++i) {
    controls[i] = new Control(QString::fromUtf8(places[i].caption), parent);
    controls[i]->setObjectName(QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i));
    controls[i]->setGeometry(places[i].place);
  }
}

std::filesystem::path ToFilesystemPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

}  // namespace

Form1::Form1() {
  // The application's default font rather than one per control, so message boxes match.
  QFont font = QApplication::font();
  font.setPointSize(kDefaultPointSize);
  QApplication::setFont(font);

  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Voxloom"));
  // A title, a system menu and a close box only: no minimize or maximize button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  BuildMenus();
  BuildControls();
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  Form_Load();
}

void Form1::BuildMenus() {
  QMenu* Filemnu = menuBar()->addMenu(QStringLiteral("&File"));
  Filemnu->setObjectName(QStringLiteral("Filemnu"));
  auto addItem = [this](QMenu* menu, const char* name, const QString& caption,
                        const QKeySequence& shortcut, void (Form1::*handler)()) {
    QAction* item = menu->addAction(caption, shortcut, this, handler);
    item->setObjectName(QLatin1String(name));
  };
  addItem(Filemnu, "Loadmnu", QStringLiteral("&Load ASCII..."), QKeySequence(Qt::CTRL | Qt::Key_L),
          &Form1::Loadmnu_Click);
  addItem(Filemnu, "Savemnu", QStringLiteral("&Save df3..."), QKeySequence(Qt::CTRL | Qt::Key_S),
          &Form1::Savemnu_Click);
  Filemnu->addSeparator()->setObjectName(QStringLiteral("sepmnu"));
  addItem(Filemnu, "Quitmnu", QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q),
          &Form1::Quitmnu_Click);

  QMenu* Aboutmnu = menuBar()->addMenu(QStringLiteral("&About"));
  Aboutmnu->setObjectName(QStringLiteral("Aboutmnu"));
  addItem(Aboutmnu, "Splashmnu", QStringLiteral("Program Info"), QKeySequence(),
          &Form1::Splashmnu_Click);
  Aboutmnu->addSeparator()->setObjectName(QStringLiteral("sep2mnu"));
  addItem(Aboutmnu, "Infomnu", QStringLiteral("Input file format"), QKeySequence(),
          &Form1::Infomnu_Click);
}

void Form1::BuildControls() {
  auto* client = new QWidget(this);
  client->setFixedSize(kClientArea.size());
  setCentralWidget(client);

  CreateControlArray(Command1, "Command1", kCommand1Places, client);
  Command1[1]->setEnabled(false);
  connect(Command1[0], &QPushButton::clicked, this, [this] { Command1_Click(0); });
  connect(Command1[1], &QPushButton::clicked, this, [this] { Command1_Click(1); });

  Frame1 = new QGroupBox(QStringLiteral("Loaded Data"), client);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Frame1->setGeometry(kFrame1Place);
  CreateControlArray(Label1, "Label1", kLabel1Places, Frame1);
  CreateControlArray(Label2, "Label2", kLabel2Places, Frame1);

  setTabOrder(Command1[0], Command1[1]);
  setTabOrder(Command1[1], Frame1);
  Command1[0]->setFocus();
}

void Form1::Form_Load() { volume = VoxelVolume(); }

void Form1::Command1_Click(std::int16_t Index) {
  switch (Index) {
    case 0:
      LoadFile();
      break;
    case 1:
      SaveFile();
      break;
  }
}

void Form1::Loadmnu_Click() { LoadFile(); }

void Form1::Savemnu_Click() { SaveFile(); }

void Form1::Quitmnu_Click() { QCoreApplication::exit(0); }

void Form1::Splashmnu_Click() { ShowMessage(this, ProgramInfoTitle(), ProgramInfoText()); }

void Form1::Infomnu_Click() { ShowMessage(this, InputFormatTitle(), InputFormatText()); }

void Form1::LoadFile() {
  CD1.CancelError = true;
  CD1.Filter = QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
  if (!CD1.ShowOpen()) return;
  InputPath = CD1.FileName;
  Label2[3]->setText(CD1.FileTitle);
  Label2[3]->setToolTip(InputPath);
  Command1[1]->setEnabled(true);
  // The read blocks the event loop; paint the chosen name now so a long load shows its file.
  repaint();

  LoadResult result;
  {
    const WaitCursor wait;
    result = ReadVoxelText(ToFilesystemPath(InputPath), volume);
  }
  if (result.dimensionsRead) {
    Label2[0]->setText(QString::number(volume.XDim()));
    Label2[1]->setText(QString::number(volume.YDim()));
    Label2[2]->setText(QString::number(volume.ZDim()));
  }
  if (result.ok) return;
  ShowMessage(this, AppTitle(), LoadFailureText());
  Command1[1]->setEnabled(false);
  Label2[3]->setText(QStringLiteral("Error!"));
  Label2[3]->setToolTip(QString::fromStdString(result.Describe()));
}

void Form1::SaveFile() {
  CD2.CancelError = true;
  CD2.Filter = QStringLiteral("df3 Files (*.df3)|*.df3");
  if (!CD2.ShowSave()) return;
  OutputPath = CD2.FileName;

  bool saved = false;
  {
    const WaitCursor wait;
    saved = WriteDf3(ToFilesystemPath(OutputPath), volume).ok;
  }
  if (saved) ShowMessage(this, AppTitle(), FileSavedText());
}

}  // namespace voxloom
