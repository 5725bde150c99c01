// The application's icon set: glyphs drawn as strokes, or as filled shapes with their marks cut
// out, on a 24-unit grid, scaled to any box. Add a glyph by adding a value here and its geometry
// in qv_icon.cpp.
#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace qv {

enum class QvIcon {
  add,
  arrowRight,  // an arrow pointing right
  barChart,    // three rising bars on a base line
  check,
  checkCircle,        // a check mark in a circle outline
  checkCircleFilled,  // a check mark cut out of a filled circle
  chevronDown,
  chevronLeft,
  chevronRight,
  circleFilled,
  close,
  cloudOff,  // a crossed-out cloud
  error,     // an exclamation mark in a circle outline
  eye,
  eyeOff,  // an eye crossed out
  inbox,     // an inbox tray
  info,      // an information sign in a circle outline
  lock,      // a padlock outline
  mail,      // an envelope
  moreHorizontal,
  numbers,  // a number sign, for numeric codes
  pauseCircleFilled,  // a pause sign cut out of a filled circle
  personAdd,          // a person with a plus sign
  prohibited,
  refresh,
  search,
  shield,  // a shield with a check mark
  sync,  // two arrows circling clockwise
  trash,
  trendingUp,  // a zigzag line rising to an arrowhead
  warning,        // a warning triangle outline with an exclamation mark
  warningFilled,  // an exclamation mark cut out of a filled warning triangle
  person,         // a head over shoulders
  school,         // a graduation cap with its tassel
  settings,       // a cog wheel
  book,           // an open book
  help,           // a question mark in a circle outline
  review,         // a speech bubble with a pencil in it
  zoomIn,         // a magnifier with a plus sign
  zoomOut,        // a magnifier with a minus sign
  fitScreen,      // a page between four corner marks
  arrowUp,
  arrowDown,
  flask,          // a laboratory flask with liquid in it, for research ideas
  appGrid,        // four rounded squares in a grid
  folder,         // a closed folder
  folderOpen,     // a folder with its front flap tipped open
  dragHandle,     // two columns of three dots
  addCircle,      // a plus sign in a circle outline
  apps,           // a rounded app tile with a spark, standing in for missing artwork
  star,           // a filled five-pointed star
  clock,          // a clock face showing three o'clock
  speedometer,    // a half dial with its needle
  sparkle,        // a four-pointed star with a small one beside it
  starOutline,    // the star's outline: a choice that is not set
  rocket,         // a rocket rising, with its fins and window
  slideshow,      // a screen on a stand with a play sign on it
  sidebar,        // a window with its left column marked off
  openInNew,      // a box with an arrow leaving it through its upper right corner
  edit,           // a pencil
  moveToFolder,   // a folder outline with an arrow into it
  play,           // a triangle pointing right
  pause,          // two upright bars
  history,        // a clock face inside an arrow circling back, for past searches
  searchOff,      // a magnifier struck through, for a search that found nothing
  deviceRemove,   // a laptop with a cross on its screen
  signOut,        // an arrow leaving an open door frame
  signIn,         // an arrow entering an open door frame
  editNote,       // lines of text with a pencil writing below them
  brokenImage,    // a picture frame torn along a zigzag
  tune,           // three sliders, each with its knob
  palette,        // a painter's palette with paint dots
  storage,        // three stacked drive bays, each with a light
  hub,            // a centre node linked to three around it
  copy,           // two overlapping pages
  headphones,     // a headband over two ear cups, for audio lessons
  pdf,            // a page with its corner folded and three lines of text, for PDF documents
  circleOutline,  // an empty ring: a choice not made yet
  replay,         // an arrow circling back anticlockwise, for a jump backwards
  forward,        // an arrow circling on clockwise, for a jump forwards
  volume,         // a loudspeaker with two sound waves
  download,       // an arrow pointing down into an open tray
  upload,         // an arrow rising out of an open tray
  table,          // a grid of three rows and two columns with a heading row
  calendar,       // a calendar page with two binding rings
  expand,         // two arrows pointing out to opposite corners
  collapse,       // two arrows pointing in from opposite corners
  listBulleted,   // three short lines, each with a dot before it
  explore,        // a compass: a ring around a needle pointing to the upper right
};

// Draws `icon` centred in the square that fits `box`, in `color`.
void paintQvIcon(QPainter& painter, QvIcon icon, const QRectF& box, const QColor& color);

}  // namespace qv
