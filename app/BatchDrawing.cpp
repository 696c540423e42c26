// The menu batch drawing of field files.
#include "app/BatchDrawing.h"

#include "app/MainFormLogic.h"
#include "display/DrawCommands.h"
#include "display/FieldView.h"
#include "display/ImageSaving.h"
#include "display/SectionView.h"

#include <filesystem>

namespace quorlen {

namespace {
// With a section set, each file's section is saved instead: by the section window at its
// remembered size, or drawn off screen at that size when there is no window to show.
void saveSectionOf(MainFormLogic& main, const std::string& png) {
    if (main.view().saveSectionWindow(png)) return;
    Workspace& ws = main.workspace();
    SectionView s(ws);
    s.iCSField = ws.model.CurField;
    s.title = main.currentFieldCaption(false);
    const bool remembered = ws.section.CSWindowWidth > 0 && ws.section.CSWindowHeight > 0;
    saveSection(s, remembered ? ws.section.CSWindowWidth : 640,
                remembered ? ws.section.CSWindowHeight : 400, png);
}
} // namespace

void BatchDrawing(MainFormLogic& main) {
    Workspace& ws = main.workspace();
    std::vector<std::string> files =
        main.dialogs().openFiles("Read field", FieldFilesFilter, ws.WorkDir);
    if (files.empty()) return;

    // Reading a file closes the child windows, and a new one starts without works: the works
    // of the drawing made last, and its size, are carried over to every file's window.
    TDrawWorkList works;
    int width = 0, height = 0;
    if (FieldView* v = main.view().activeDrawing()) {
        works = v->DrawWorkList;
        width = v->paintBoxWidth();
        height = v->paintBoxHeight();
    }

    struct Flag {
        bool& on;
        ~Flag() { on = false; }
    } batch{ws.BatchDrawing};
    ws.BatchDrawing = true;
    for (const std::string& file : files) {
        bool ok = main.reportingErrors([&] {
            ws.FieldFileName = file;
            main.readFieldFile(file);
            if (main.view().childCount() == 0) main.newChildWindow(" ");
            main.showFileInCaption(file);
            FieldView* v = main.view().activeDrawing();
            if (!v) return;
            if (width > 0 && height > 0) main.view().sizeActiveDrawing(width, height);
            v->caption = main.currentFieldCaption(true);
            const std::string png = std::filesystem::path(file).replace_extension(".png").string();
            if (ws.CSVertices.size() >= 2) {
                saveSectionOf(main, png);
                return;
            }
            if (works.works.empty()) {
                DrawDefault(*v); // nothing drawn yet: the drawing a new window shows first
            } else {
                v->DrawWorkList = works;
                v->ExecDrawWork();
            }
            SaveBitmap(*v, png);
        });
        if (!ok) break;
    }
}

} // namespace quorlen
