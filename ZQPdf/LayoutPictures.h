// Picture passes of a page after its graphics pass: captured vector paths become
// straight-line page paths or pictures, drawn images and filled shapes become
// pictures cut from or drawn beside the page raster.
//
// Both passes read the capture lists of the settings object and the page raster,
// write PNG files only into the conversion's temporary folder (tempDir, ending in
// "/"; nothing is written when it is empty) and append ZQPdfImage pictures, owned
// by the page, whose id is the capture order number of their source. Drawn pictures
// are transparent where nothing was drawn; cuts of the page raster are opaque. Excel
// output embeds no pictures, so no cut is made for it.
//
// Conversion thread only: strPageImagePath is process-wide.
#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "PlatformImage.h"
#include "WorkClock.h"

class ZQPdf;
namespace pdfcore {
class GlobalSettings;
}

// The PNG of the whole page raster, written for a busy page's picture; empty until
// made, never set for Excel output. The driver empties it after each page.
extern std::string strPageImagePath;

// Largest picture side and area (pixels) either pass draws; larger ones are not made.
constexpr int kMaxPictureSide = 8192;
constexpr long kMaxPictureArea = 16L * 1024 * 1024;

// What bounds the drawing of one page's paths, and what the bound changed. A picture
// of paths (a path alone or a group) is costed before it is drawn: past the bounds it
// is drawn with fewer pieces per curve, and where even the coarsest drawing costs too
// much it is cut from the page raster (left out for Excel, which embeds no pictures).
// The page's drawing time and the cancel check are looked at while a picture is drawn,
// and while the page raster is drawn before them: a path of the raster still being
// drawn when the time runs out is cut short, and the raster's later paths are left out
// of it (the pictures get a drawing time of their own).
struct PictureWork {
  // Edge-rows one picture may scan (each edge is looked at on every sample row it
  // spans): a second or two of drawing.
  static double costBound;
  // Edges one path may hold at once (40 bytes each).
  static double edgeBound;
  // Seconds of drawing a page's pictures may take, on the work clock (WorkClock.h); past
  // them a picture being drawn is given up and the rest are cut or left out.
  static double pageSeconds;

  // Asked while a picture is drawn; true ends the page's pass at once.
  std::function<bool()> cancelled;
  // What the bounds changed on the page; a picture is counted once.
  int coarser = 0;  // drawn with fewer pieces per curve
  int cut = 0;      // cut from the page raster
  int leftOut = 0;  // not drawn at all
  int rasterCut = 0;  // fills and strokes cut short or left out of the page raster
  bool outOfTime = false;
  platform::WorkTime deadline;  // on the work clock

  PictureWork() { startPage(); }
  // Clears the counts and starts the page's drawing time.
  void startPage();
  // Starts the drawing time again, the counts kept.
  void startClock();
  // What the bounds changed, for a log line after the page's name; empty when nothing.
  std::string note() const;
};

// Looked at while a page's paths are drawn: the cancel check and the page's drawing time
// of a PictureWork. Once it has said stop, it keeps saying so.
class DrawWatch {
public:
  enum class Stop { None, Cancelled, OutOfTime };
  explicit DrawWatch(PictureWork &work) : work_(work) {}
  bool stopped();
  Stop stop = Stop::None;

private:
  PictureWork &work_;
};

// Bounding box of one queued path, in whole points.
struct PathBox {
  int pathIndex = 0;  // index into GlobalSettings::capturedPaths
  int x0 = 0, y0 = 0; // top-left, truncated
  int x1 = 0, y1 = 0; // x0 + width and y0 + height, truncated
  bool grouped = false;
};

struct PathBoxQueue {
  std::vector<PathBox> boxes;          // in path order
  std::vector<std::set<int>> groups;   // path indexes of each group; empty for a lone box
};

// Whether two boxes overlap on both axes with 2 units of slack.
bool pathBoxesTouch(const PathBox &a, const PathBox &b);

// Converts the page's captured paths: stroked straight paths, and filled bars too
// thin for a picture (rules drawn as filled boxes) as lines along their middles,
// become ZQPdfPage::graphicPaths, curved and shading paths pictures. The page is
// model->pages[pageIndex]; raster is the page raster of the graphics pass. work bounds
// the drawing and counts what the bounds changed (null: default bounds from now on).
void convertPagePaths(pdfcore::GlobalSettings *settings, ZQPdf *model, int pageIndex,
                      const platform::RgbImage &raster, int nFormat, const std::string &tempDir,
                      PictureWork *work = nullptr);

// Adds to the captured rules a bar for each bar of the filled paths of boxes that
// convertPagePaths draws as lines (rules drawn as one fill of many thin boxes, not
// with "re"), as table detection reads "re" bars; the squares where they meet and
// bars an "re" path gave already are left out.
void addFillBarRules(pdfcore::GlobalSettings *settings);

// Appends the bounding box of capturedPaths[pathIndex]. Always true.
bool queuePathBox(const pdfcore::GlobalSettings *settings, int pathIndex, PathBoxQueue &queue);
// Forms the groups of touching boxes; true when any two boxes touched.
bool groupTouchingBoxes(PathBoxQueue &queue);
// Adds the box at position and every box touching it, transitively, to group.
void collectTouchingBoxes(PathBoxQueue &queue, std::set<int> &group, size_t position);
// Draws the queued paths, grouped or alone, as pictures of the page, within work's
// bounds (null: default bounds from now on). Always 0.
int rasterizePathGroups(pdfcore::GlobalSettings *settings, PathBoxQueue &queue, ZQPdf *model,
                        int pageIndex, const platform::RgbImage &raster, int nFormat,
                        const std::string &tempDir, PictureWork *work = nullptr);

// Pictures cut from the page raster: one whole-page picture for a busy page (more
// than 100 images or 1000 paths; written as strPageImagePath, its captured paths
// freed first), else one crop per drawn image and one drawn picture per filled
// straight-edged path but the bars convertPagePaths draws as lines (a path past
// work's bounds is cut from the raster instead).
void exportPageImages(pdfcore::GlobalSettings *settings, ZQPdf *model, int pageIndex,
                      const platform::RgbImage &raster, int nFormat, const std::string &tempDir,
                      PictureWork *work = nullptr);
// Drops the page's blank pictures (ZQPdfImage::blank): white fills over nothing
// drawn before them. Table detection reads them first (a frame round a table).
void dropBlankFills(ZQPdf *model, int pageIndex);
