#pragma once

#include <QMainWindow>
#include <QString>
#include <array>
#include <cstdint>

#include "core/volume/voxel_volume.h"
#include "window/common_dialog.h"

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QGroupBox;
class QLabel;
class QPushButton;

namespace voxloom {

// The program's only window: which input file was loaded and its three sizes, a button to
// load a voxel text file and one to save the volume as a df3 file, and a menu bar. It owns
// the one volume and the two file dialog objects for its whole life. A single local file
// dropped on it is loaded as if chosen in the open dialog.
class Form1 : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the window and runs Form_Load; the window is shown by the caller.
  Form1();

  // Loads the voxel text file at path, a full path, as if it had been chosen in the open
  // dialog: shows its name, reads it into the volume and shows the sizes read; on any failure
  // shows the one load failure message, disables saving and shows "Error!" in place of the
  // name. The dialog, the command line and a drop all load through here. Returns once the load
  // has ended (a long one shows its progress meanwhile), or at once when the program is told to
  // end before it has.
  void LoadChosenFile(const QString& path);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private slots:
  void Loadmnu_Click();
  void Savemnu_Click();
  void Quitmnu_Click();
  void Splashmnu_Click();
  void Infomnu_Click();

 private:
  void BuildMenus();
  void BuildControls();
  void Form_Load();
  // Index 0 loads, 1 saves, any other value does nothing.
  void Command1_Click(std::int16_t Index);

  // Asks for a voxel text file in the open dialog and loads it; a cancelled dialog changes
  // nothing.
  void LoadFile();
  // Asks for a path and writes the volume there as a df3 file, whatever was loaded before;
  // says "File Saved!" on success and nothing on failure.
  void SaveFile();

  VoxelVolume volume;
  QString InputPath;
  QString OutputPath;
  CommonDialog CD1{this};
  CommonDialog CD2{this};

  QAction* Quitmnu = nullptr;

  QGroupBox* Frame1 = nullptr;
  // Captions: X, Y, Z Dimension and File Loaded.
  std::array<QLabel*, 4> Label1{};
  // XDim, YDim, ZDim and the loaded file's name.
  std::array<QLabel*, 4> Label2{};
  // Load and save.
  std::array<QPushButton*, 2> Command1{};
};

}  // namespace voxloom
