#pragma once

#include "Events/Geometry_UIA.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Control_KGL;
class Form_KGL;

namespace artwork {

// One control line of a form description:
//
//   control <type> <id> <left> <top> <right> <bottom> <layer> [field=value ...] ["caption" ...]
//
// Fields every type takes: transparent=0|1 and sizing=<n> (the sizing modes).
struct ControlLine
{
    std::string type;
    std::uint32_t id = 0;
    Rect rect;
    std::uint32_t layer = 3;
    std::map<std::string, std::string> fields; // a builder takes out what it uses
    std::vector<std::string> captions;
    int lineNumber = 0;
    std::string source; // the description's name, for the messages
};

// Makes the control of a line and sets the fields and captions it knows,
// taking them out of the line; what is left over is an error of the line.
using ControlBuilder = std::function<std::unique_ptr<Control_KGL>(ControlLine&)>;

// The builders by type name. "Control" is the plain control base (no fields
// of its own); each control type of the toolkit adds its builder here when
// its forms are described.
const std::map<std::string, ControlBuilder>& controlBuilders();

// What a panel's own background picture shows besides the tile (lines of
// a description whose background is "panel <id>"):
//
//   section <left> <top> <right> <bottom> ["TITLE"]   a recessed frame, its
//                                                     title inside, top left
//   caption <left> <top> <right> <bottom> "text" [font=<id>] [align=...]
//                                                     a text in its box
//   well <left> <top> <right> <bottom>                a dark display well
//   socket <left> <top> <right> <bottom>              an unlit lamp
//   dbscale <left> <top> <right> <bottom>             a meter's decibel
//                                                     scale for a meter
//                                                     from top to bottom
struct Decoration
{
    enum Kind { section, caption, well, socket, dbScale };
    Kind kind = caption;
    Rect box;
    std::string text;
    std::uint32_t font = 0;   // the picture font the text matches
    std::uint32_t align = 1;  // 0 left, 1 centre, 2 right
    int lineNumber = 0;
};

struct FormDescription
{
    std::int32_t id = -1;
    std::unique_ptr<Form_KGL> form;
    // Not 0: the form's background is a picture of that id drawn from the
    // tile and the decorations.
    std::uint32_t panelPicture = 0;
    std::vector<Decoration> decorations;
};

// Reads a description:
//
//   # comment
//   form <id>
//   size <width> <height>
//   background none | colour 0xAARRGGBB | picture <id> | framed <id>
//              | panel <id>
//   control ...            (one line per control, see ControlLine)
//   section, caption, well, socket, dbscale   (with a panel background)
//
// Throws std::runtime_error naming the source and line of the first fault.
FormDescription parseFormDescription(const std::string& text, const std::string& source);

// Splits a line into words; a word in double quotes may hold spaces, \" and
// \\ (the quotes are kept on the word, so captions are told from fields).
std::vector<std::string> splitWords(const std::string& line);

} // namespace artwork
