#pragma once

class QString;

namespace voxloom {

// Every text the program shows in a message box, with its title. Lines are separated by a
// lone carriage return (character 13) with no line feed; ShowMessage shows each as a break.

// The application title, given here rather than taken from the executable's name.
QString AppTitle();

// "There was an error in the input file!", CR, "Check it's formatting."
QString LoadFailureText();
QString FileSavedText();

QString InputFormatTitle();
// Twenty lines, each followed by a carriage return.
QString InputFormatText();

QString ProgramInfoTitle();
// Eight lines, each followed by a carriage return.
QString ProgramInfoText();

}  // namespace voxloom
