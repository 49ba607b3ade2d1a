/*
 * Supplies the fixed wording and titles of the message boxes, with no shared state and no required
 * order of calls. The long texts are lists of lines joined by one helper, the short ones plain
 * literals. Their carriage returns turn into line breaks only in ShowMessage, which replaces them
 * with line feeds.
 */
#include "window/message_texts.h"

#include <QString>
#include <initializer_list>

namespace voxloom {

namespace {

constexpr QChar kCarriageReturn{13};

// The return follows the last line too: {"a", "", "b"} gives a, CR, CR, b, CR, so an empty entry
// shows as a blank line.
QString LinesEachEndingInCr(std::initializer_list<const char*> lines) {
  QString text;
  for (const char* line : lines) {
    text += QLatin1String(line);
    text += kCarriageReturn;
  }
  return text;
}

}  // namespace

QString AppTitle() { return QStringLiteral("voxloom"); }

QString LoadFailureText() {
  // Here the return only separates the two lines; none follows the second.
  return QStringLiteral("There was an error in the input file!") + kCarriageReturn +
         QStringLiteral("Check it's formatting.");
}

QString FileSavedText() { return QStringLiteral("File Saved!"); }

QString InputFormatTitle() { return QStringLiteral("File Input Format"); }

QString InputFormatText() {
  // The sample's 4,3,2 calls for 24 values: six rows of four, the first three rows for the first
  // z.
  return LinesEachEndingInCr({
      "Voxloom File Input Information",
      "",
      "Voxloom requires input data from a comma delimited ASCII file.",
      "The default extention for this file is txt, but any file can be",
      "opened. The first three numbers in the input file must contain the",
      "number of bins (referred to as voxels in the POV-Ray documentation)",
      "for the x, y, and z axes. These dimensions must be positive integers.",
      "After this, integer data ranging from 0 to 255, in order of",
      "increasing x, y and z follow. Below is an example of a 4x3x2 input file.",
      "",
      "4,3,2",
      "0,100,100,0",
      "50,255,255,50",
      "0,100,100,0",
      "0,50,50,0",
      "25,100,100,25",
      "0,25,25,0",
      "",
      "Common errors include not delimiting properly, not including enough",
      "data, or incorrectly assigning the axis sizes.",
  });
}

QString ProgramInfoTitle() { return QStringLiteral("Voxloom"); }

QString ProgramInfoText() {
  // The empty last entry makes the text end in two returns.
  return LinesEachEndingInCr({
      "Voxloom",
      "",
      "A small program that will write df3 files",
      "(POV-Ray media density files) from data",
      "contained in a delimited text file.",
      "See About...Input file format for more",
      "information regarding input specifics.",
      "",
  });
}

}  // namespace voxloom
