#include "window/form1.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRect>
#include <QTimer>
#include <QUrl>
#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <type_traits>

#include "core/df3/df3_writer.h"
#include "core/text/voxel_text_reader.h"
#include "window/background_work.h"
#include "window/message_box.h"
#include "window/message_texts.h"
#include "window/plain_tool_tip.h"

namespace voxloom {

namespace {

// Places are given in twips; Qt scales logical pixels for the screen, so 15 twips are one
// logical pixel on any display.
constexpr int kTwipsPerPixel = 15;

constexpr QRect Twips(int left, int top, int width, int height) {
  return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
          height / kTwipsPerPixel};
}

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

// Creates the members of a control array, named "name(index)" like their objects. Labels
// show file names and the reader's excerpts, so they take their text as plain text, never
// as markup.
template <class Control, std::size_t N>
void CreateControlArray(std::array<Control*, N>& controls, const char* name,
                        const std::array<ControlPlace, N>& places, QWidget* parent) {
  for (std::size_t i = 0; i < N; ++i) {
    controls[i] = new Control(QString::fromUtf8(places[i].caption), parent);
    controls[i]->setObjectName(QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i));
    controls[i]->setGeometry(places[i].place);
    if constexpr (std::is_same_v<Control, QLabel>) {
      controls[i]->setTextFormat(Qt::PlainText);
      ShowToolTipAsPlainText(controls[i]);
    }
  }
}

std::filesystem::path ToFilesystemPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// The size of a regular file, the total a load's progress is measured against; none for a
// FIFO, a device or a file that cannot be examined.
std::optional<std::uint64_t> RegularFileSize(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::is_regular_file(status)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

// The one local file a drag carries, or an empty text when it carries anything else: several
// files, a folder, a URL that is not a local file, plain text.
QString DraggedLocalFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.first().isLocalFile()) return {};
  const QString path = urls.first().toLocalFile();
  if (path.isEmpty() || QFileInfo(path).isDir()) return {};
  return path;
}

}  // namespace

Form1::Form1() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Voxloom"));
  // A title, a system menu and a close box only: no minimize or maximize button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  BuildMenus();
  BuildControls();
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  setAcceptDrops(true);
  Form_Load();
}

void Form1::BuildMenus() {
  QMenu* Filemnu = menuBar()->addMenu(QStringLiteral("&File"));
  Filemnu->setObjectName(QStringLiteral("Filemnu"));
  auto addItem = [this](QMenu* menu, const char* name, const QString& caption,
                        const QKeySequence& shortcut, void (Form1::*handler)()) {
    QAction* item = menu->addAction(caption, shortcut, this, handler);
    item->setObjectName(QLatin1String(name));
    return item;
  };
  addItem(Filemnu, "Loadmnu", QStringLiteral("&Load ASCII..."), QKeySequence(Qt::CTRL | Qt::Key_L),
          &Form1::Loadmnu_Click);
  addItem(Filemnu, "Savemnu", QStringLiteral("&Save df3..."), QKeySequence(Qt::CTRL | Qt::Key_S),
          &Form1::Savemnu_Click);
  Filemnu->addSeparator()->setObjectName(QStringLiteral("sepmnu"));
  Quitmnu = addItem(Filemnu, "Quitmnu", QStringLiteral("&Quit"),
                    QKeySequence(Qt::CTRL | Qt::Key_Q), &Form1::Quitmnu_Click);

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
  LoadChosenFile(CD1.FileName);
}

void Form1::LoadChosenFile(const QString& path) {
  InputPath = path;
  const QString name = QFileInfo(InputPath).fileName();
  Label2[3]->setText(name);
  Label2[3]->setToolTip(InputPath);
  Command1[1]->setEnabled(true);

  const std::filesystem::path file = ToFilesystemPath(InputPath);
  const auto result = std::make_shared<LoadResult>();
  const ProgressShown shown{QStringLiteral("Loading %1").arg(name), true, RegularFileSize(file)};
  const bool ended = RunInBackground(
      this, Quitmnu, volume,
      [file, result](VoxelVolume& target, const ReadProgress& progress) {
        ParallelReadSettings settings;
        settings.progress = progress;
        *result = ReadVoxelText(file, target, settings);
      },
      shown);
  // The program is ending while the read still runs; there is nothing left to show.
  if (!ended) return;

  if (result->dimensionsRead) {
    Label2[0]->setText(QString::number(volume.XDim()));
    Label2[1]->setText(QString::number(volume.YDim()));
    Label2[2]->setText(QString::number(volume.ZDim()));
  }
  if (result->ok()) return;
  ShowMessage(this, AppTitle(), LoadFailureText());
  Command1[1]->setEnabled(false);
  Label2[3]->setText(QStringLiteral("Error!"));
  Label2[3]->setToolTip(QString::fromStdString(result->Describe()));
}

void Form1::SaveFile() {
  CD2.CancelError = true;
  CD2.Filter = QStringLiteral("df3 Files (*.df3)|*.df3");
  if (!CD2.ShowSave()) return;
  OutputPath = CD2.FileName;

  const auto saved = std::make_shared<bool>(false);
  const ProgressShown shown{
      QStringLiteral("Saving %1").arg(QFileInfo(OutputPath).fileName()), false, {}};
  const bool ended = RunInBackground(
      this, Quitmnu, volume,
      [file = ToFilesystemPath(OutputPath), saved](VoxelVolume& source, const ReadProgress&) {
        *saved = WriteDf3(file, source).ok();
      },
      shown);
  if (ended && *saved) ShowMessage(this, AppTitle(), FileSavedText());
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
  if (DraggedLocalFile(event->mimeData()).isEmpty()) {
    event->ignore();
  } else {
    event->acceptProposedAction();
  }
}

void Form1::dropEvent(QDropEvent* event) {
  const QString path = DraggedLocalFile(event->mimeData());
  if (path.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // The load may show a message box; the drag's source is told of the drop first. Should a
  // command have started in between, the drop comes too late, as it would a moment later.
  QTimer::singleShot(0, this, [this, path] {
    if (QApplication::activeModalWidget() == nullptr && !BackgroundWorkRunning()) {
      LoadChosenFile(path);
    }
  });
}

}  // namespace voxloom
