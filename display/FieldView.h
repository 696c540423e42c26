// The drawing of one child window without its widget: the requested and current pages, the
// list of draw works, the projection, the off-screen picture and the Stop flag. The child
// window owns one; scripts and tests drive one headless.
#pragma once

#include "core/Messages.h"
#include "core/Workspace.h"
#include "display/Canvas3D.h"
#include "display/EpsOutput.h"
#include "display/Facets.h"
#include "display/FieldPage.h"
#include "display/Projection3D.h"
#include "display/RasterImage.h"

#include <functional>
#include <string>
#include <vector>

namespace quorlen {

// The works a drawing command queued, run in order by ExecDrawWork. A work is kind +
// 100 x field, the field (when not 0) overriding the page's field for that work.
struct TDrawWorkList {
    bool Case3D = false;
    std::vector<int> works;
};

// The page's grid area set to `a`.
inline void applyArea(TFieldPage& page, const Workspace::GridArea& a) {
    page.xB = a.xB;
    page.xE = a.xE;
    page.yB = a.yB;
    page.yE = a.yE;
}

class FieldView {
  public:
    FieldView(Workspace& ws, Progress& progress);
    FieldView(const FieldView&) = delete;
    FieldView& operator=(const FieldView&) = delete;

    Workspace& ws;

    bool StopDrawing = false;
    bool Case3D = false;
    bool BlankPage = true; // nothing valid drawn: before the first run and during each run
    int paletteWidth = 0;
    TFieldPage CurPage, ReqPage;
    TDrawWorkList DrawWorkList;
    RasterImage GraphicPage;
    EpsOutput eps;
    Canvas3D canvas;
    std::string caption; // the window caption; the default PostScript footer

    // Told true when a run starts and false when it has ended and the picture is ready,
    // so that the window can disable the menus, offer Stop and repaint.
    std::function<void(bool running)> onDrawing;

    // Size of the paint box the picture fills.
    void setPaintBoxSize(int width, int height);
    int paintBoxWidth() const { return boxWidth_; }
    int paintBoxHeight() const { return boxHeight_; }

    // The whole region at the current field and layer, range recomputed at the next run;
    // in batch mode the pages are kept so that every file is drawn over the same area.
    void InitChild();
    // Completes CurPage from ReqPage for a run: range, projection, extents, scale, shifts.
    void PageInit(bool InitCase3D);
    // Builds the projection for CurPage with the given vertical scale.
    void Set3DProject(double zScale);

    void InitDrawWork(bool InitCase3D);
    void AddDrawWork(int idNameWork);
    // Runs the queued works into a new picture.
    void ExecDrawWork();
    // Runs the last drawing again (at a new size, or over changed values): the same works
    // over the same field and layer, whatever the Fields and Layers menus select now, so
    // that the picture still shows what the window's caption names.
    void redrawLast();

    // Once per outer loop step of a drawing: lets pending events run; false once Stop was
    // pressed (StopDrawing is then set).
    bool keepGoing();

    const Projection3D& projection() const { return projection_; }
    // An empty facet set for the work being drawn, built with the current projection.
    FacetSet& freshFacets() {
        facets_.clear();
        return facets_;
    }
    // The window's paint box settled at width x height after a resize: the last drawing
    // should run again to fit it (there is one, none is running, and the size differs).
    bool redrawWantedAt(int width, int height) const {
        return !BlankPage && !DrawWorkList.works.empty() &&
               (width != boxWidth_ || height != boxHeight_);
    }
    // A run found no value of its field on the page.
    bool pageHasNoValues() const { return noValues_; }
    // Arrows and barbs count as drawn values: the wind has no single value per cell.
    void vectorDrawn() { ++vectorsDrawn_; }
    // After a run that should have drawn values and found none: what to tell the user;
    // empty otherwise.
    std::string nothingDrawnWarning() const;

  private:
    void runWork(int idNameWork);
    void setPageCentre();

    Progress& progress_;
    Projection3D projection_;
    // Kept from work to work: a large page has millions of facets, and asking the system for
    // their memory again at every drawing costs more than building them.
    FacetSet facets_{projection_};
    double centreX_ = 0, centreY_ = 0; // where the box centre lands in the picture
    int boxWidth_ = 0, boxHeight_ = 0;
    bool noValues_ = false;
    long vectorsDrawn_ = 0; // in the present run
    bool pageSet_ = false;
};

} // namespace quorlen
