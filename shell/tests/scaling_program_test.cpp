// Frame > Graphics Scaling in the real program on the headless screen: a
// bitmap picture in a frame scaled to 50 % and 200 % and turned by 90
// degrees through the dialog by keys and by the mouse, the frame's pixels
// the library's own paint of the picture at that scale; the choice saved
// and read back; the dialog's fields for the notes' sizes (proportions,
// limits, a picture whose extent runs down, what a picture that cannot
// turn offers); a command whose items are missing or wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "docfile/pictures.h"
#include "engine/framelists.h"
#include "frames_fixture.h"
#include "picture/piclib.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dospath.h"
#include "platform/metafile.h"
#include "services/launcher.h"
#include "shell/argqueue.h"
#include "shell/filecmds.h"
#include "shell/measure.h"
#include "shell/scalecmd.h"
#include "view/framepaint.h"
#include "view/commandids.h"

namespace {

namespace fs = std::filesystem;

// The bitmap library's data file: "HV", 24 bits a pixel, w x h.
std::vector<BYTE> BitmapData(int w, int h) {
  // Bytes in a row, rounded up to whole 16-bit words. For w = 64 that is 1536 bits, 96 words, 192
  // bytes with no padding; for w = 3 it is 72 bits, 5 words, 10 bytes, one more than the 9 the
  // pixels need.
  int row = (w * 24 + 15) / 16 * 2;
  std::vector<BYTE> b{'H', 'V'};
  // Appends the low byte first, whatever the byte order of the host. Just the low 16 bits of v are
  // kept.
  auto word = [&](int v) {
    b.push_back(BYTE(v & 0xFF));
    b.push_back(BYTE((v >> 8) & 0xFF));
  };
  // The data has no names for its fields, only positions, so the order of these pushes is the
  // format: width, height and bytes in a row come straight after the two letters.
  word(w), word(h), word(row);
  b.push_back(1), b.push_back(24);
  word(0), word(0), word(0), word(0x0A03);
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < row; ++i) {
      // x is the pixel and c its byte within the three. Padding bytes fall at x >= w and are
      // written as 0. In the lower left quarter, for example, the three bytes are 40, 60 and 80,
      // while the upper left has 40 in each.
      int x = i / 3, c = i % 3;
      // Quarters of four colours with a dark diagonal: every turn shows.
      BYTE v = x >= w ? 0 : x == y ? 0 : BYTE((x < w / 2 ? 40 : 220) + (y < h / 2 ? 0 : 20) * c);
      b.push_back(v);
    }
  return b;
}

// The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
// closed before the program opens it. Binary mode keeps bytes such as 0x0A as they are. The
// directory must exist already, and a failed write is not reported here.
void WriteBytes(const fs::path& path, const std::vector<BYTE>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Each line ties a picture kind to its library and its file extension. The extension is what
// PutPicture passes on as the type, so a test can only use .BMP, .WMF and .DWN; the last has no
// clipboard format.
constexpr char kPictureTypes[] =
    "[VLMVISD]\nbitmap=VLMPAINT.DLL,.BMP,CF_BITMAP\nmeta=VLMWMF.DLL,.WMF,CF_METAFILEPICT\ndown=VLMTDOWN.DLL,.DWN\n";

// Begin comes first in each test, since the helpers need the running program and the PICS
// directory. ShownArea and DirectArea are a pair: the first reads what the program painted and
// reports its device rectangle, the second paints the same picture through the library alone and
// reads that same rectangle, so the two can be compared pixel by pixel.
class ScalingProgram : public ProgramFrames {
 protected:
  void Begin() {
    // Has to come before the start, so that the program runs from the private directory from its
    // first picture on and writes its registry cache there.
    UseProgramDirectoryOfItsOwn();
    StartWithText(kPictureTypes);
    fs::create_directories(dir / "root" / "PICS");
    fs::create_directories(dir / "root" / "DOCS");
  }
  // A frame on the first page holding the picture file (linked), selected.
  HLOCAL PutPicture(const std::string& file, const char* type, const std::vector<BYTE>& bytes,
                    RECT at = {1440, 2880, 7200, 7200}) {
    // No bytes means that the file is on disk already, as when MetafileFrame has written it;
    // writing here would truncate it.
    if (!bytes.empty()) WriteBytes(dir / "root" / "PICS" / file, bytes);
    HLOCAL frame = AddFrameAt(at.left, at.top, at.right, at.bottom);
    // A fatal ASSERT cannot be used in a function that returns a value, so a failure is recorded
    // and 0 returned; callers assert on the handle.
    EXPECT_NE(frame, 0);
    if (!frame) return 0;
    EXPECT_EQ(InsertPictureFile(frame, ("C:\\PICS\\" + file).c_str(), type, false), 1);
    Pump();
    // The scaling command works on the selected frame, so a frame that lost its selection here
    // would make the tests that open the dialog straight away meaningless.
    EXPECT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameSelected);
    return frame;
  }
  // A metafile whose placeable box is w x h units at 1000 to the inch.
  HLOCAL MetafileFrame(int w, int h, RECT at = {1440, 2880, 7200, 7200}) {
    // A null name makes a metafile in memory. CloseMetaFile ends the DC and yields the handle,
    // which is written to BOX.WMF behind the placeable header and then deleted, as the program
    // reads the file and not the handle. w and h go into 16-bit fields, and in twips the box is w
    // * 1440 / 1000 wide: 2000 units give 2880.
    HDC meta = CreateMetaFile(nullptr);
    Rectangle(meta, 0, 0, w, h);
    HMETAFILE picture = CloseMetaFile(meta);
    PLACEABLEHEADER header{PLACEABLE_KEY, 0, 0, 0, short(w), short(h), 1000, 0, 0};
    EXPECT_TRUE(GdiWritePlaceableMetaFile("C:\\PICS\\BOX.WMF", picture, &header));
    DeleteMetaFile(picture);
    return PutPicture("BOX.WMF", ".WMF", {}, at);
  }
  // The letter goes down and up while Alt is held, which a dialog takes as the mnemonic of a
  // control. Alt has to be released, or the keys after it would be read as mnemonics too.
  static void AltKey(BYTE letter) {
    InputKey(VK_MENU, TRUE);
    Tap(letter);
    InputKey(VK_MENU, FALSE);
  }
  // The character codes of '0' to '9' are also their virtual key codes, so this holds for digits
  // only. A '.' would arrive as Delete, since both are 0x2E.
  static void Keys(const std::string& digits) {
    for (char c : digits) Tap(BYTE(c));
  }
  // A press and release on the middle of a dialog's control.
  static void ClickOn(HWND dialog, int id) {
    // The window rectangle is in screen coordinates, which is what the pointer input takes. The
    // queue is not run here: the dialog's own loop handles the press after the step returns, so
    // its effect is read in the next step.
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    InputMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    InputMouseButton(0, TRUE);
    InputMouseButton(0, FALSE);
  }
  static std::string Text(HWND dialog, int id) {
    char text[64] = "";
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
  }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }
  static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
  struct Fields {
    std::string width, height, unit;
  };
  static Fields SizeFields(HWND dialog) {
    return {Text(dialog, kIdScaleWidth), Text(dialog, kIdScaleHeight), Text(dialog, kIdScaleUnit)};
  }
  // Goes through the program's own formatter, so an expected size has the same digits and unit
  // text as the dialog's field and the tests need not know the format.
  static std::string Inches(WORD twips) {
    char text[kMeasureTextMax];
    return FormatMeasure(twips, text, kUnitInches);
  }

  // The frame's picture area in the view's pixels, as the screen shows it
  // (the frame not selected, so that no handle covers it).
  std::vector<COLORREF> ShownArea(HLOCAL frame, RECT* device) {
    // A click in the text lets the frame go.
    Click(1800, 1800);
    // Selection handles would be drawn over the picture and count as differing pixels.
    EXPECT_FALSE(Rec<FrameRecord>(frame)->flags & kFrameSelected);
    // The whole view is painted afresh before it is read; pixels left from the closed dialog or
    // the handles would otherwise be compared.
    InvalidateRect(view, nullptr, TRUE);
    Pump();
    UpdateWindow(view);
    HDC viewDC = GetViewDC();
    RECT area{};
    GetFrameInteriorRect(viewDC, frame, &area, 2);
    // The interior is in the view's page units and has to become device pixels. The page's y may
    // run upwards, so either corner can end up lower; taking the minimum and maximum gives a
    // rectangle with a positive width and height.
    POINT p[2] = {{area.left, area.top}, {area.right, area.bottom}};
    LPtoDP(viewDC, p, 2);
    *device = RECT{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
                   std::max(p[0].y, p[1].y)};
    HDC dc = GetDC(view);
    std::vector<COLORREF> out = Pixels(dc, *device);
    ReleaseDC(view, dc);
    return out;
  }
  // Copied out of the DC in one blit (the screen has 32 bits a pixel).
  static std::vector<COLORREF> Pixels(HDC dc, const RECT& r) {
    int w = r.right - r.left, h = r.bottom - r.top;
    HDC copy = CreateCompatibleDC(dc);
    HBITMAP bits = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ old = SelectObject(copy, bits);
    // With MM_TEXT and all origins at 0 a logical unit is a device pixel, so r can be used as it
    // is. The mapping is the caller's and is put back afterwards.
    SaveDC(dc);
    SetMapMode(dc, MM_TEXT);
    SetViewportOrg(dc, 0, 0);
    SetWindowOrg(dc, 0, 0);
    BitBlt(copy, 0, 0, w, h, dc, r.left, r.top, SRCCOPY);
    RestoreDC(dc, -1);
    // One DWORD for each pixel, so rows follow each other without padding and a 32-bit screen
    // fills the vector exactly.
    std::vector<DWORD> raw(std::size_t(w) * h);
    GetBitmapBits(bits, LONG(raw.size() * 4), raw.data());
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back in
    // first.
    SelectObject(copy, old);
    DeleteObject(bits);
    DeleteDC(copy);
    std::vector<COLORREF> out;
    // The top byte carries no colour and could differ between two bitmaps that look alike. The
    // order of the colour bytes does not matter, since both sides of the comparison come through
    // here.
    for (DWORD p : raw) out.push_back(p & 0xFFFFFF);
    return out;
  }
  // The same area with the picture painted straight by its library at the
  // given percentage of the extent the library reports, turned as asked.
  std::vector<COLORREF> DirectArea(HLOCAL frame, const std::vector<BYTE>& bytes, long percent, WORD rotation,
                                   WORD flags, const RECT& device) {
    HDC viewDC = GetViewDC();
    HDC mem = CreateMatchingDC(viewDC);
    // The memory DC must place a page point on the same pixel as the view, or device would cut out
    // another part. The origin comes packed in a DWORD; the casts to short keep a negative half
    // negative when the view is scrolled.
    DWORD viewportOrigin = GetViewportOrg(viewDC);
    SetViewportOrg(mem, short(LOWORD(viewportOrigin)), short(HIWORD(viewportOrigin)));
    RECT client{};
    GetClientRect(view, &client);
    HBITMAP bitmap = CreateCompatibleBitmap(viewDC, client.right, client.bottom);
    HGDIOBJ old = SelectObject(mem, bitmap);
    // A new bitmap's contents are not white by themselves. The fill is done in pixels, between the
    // save and the restore, so that it covers the whole bitmap and the page mapping is back for
    // the painting.
    SaveDC(mem);
    SetMapMode(mem, MM_TEXT);
    SetWindowOrg(mem, 0, 0);
    PatBlt(mem, 0, 0, client.right, client.bottom, WHITENESS);
    RestoreDC(mem, -1);
    WriteBytes(dir / "root" / "PICS" / "DIRECT.DAT", bytes);
    // The library is driven in a fixed order: load, bind, init, then activate, size and paint on
    // the data, terminate, and only then FreeLibrary, because the entries in e point into the
    // loaded library.
    HINSTANCE lib = LoadLibraryFromProgramDir("VLMPAINT.DLL");
    EXPECT_FALSE(ModuleLoadFailed(lib));
    PictureEntries e = BindPictureEntries(lib);
    e.init(kHostVersion);
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, 8);
    // Names the file that activate is to read through the stream procedures, so it has to be set
    // before that call.
    SetCurrentStream("C:\\PICS\\DIRECT.DAT");
    EXPECT_EQ(e.activate(data, kSourceStream, &PictureStreamProcs), kPicOk);
    RECT natural{};
    DWORD origin = 0;
    EXPECT_EQ(e.size(data, mem, &natural, &origin), kPicOk);
    RECT area{};
    GetFrameInteriorRect(mem, frame, &area, 2);
    const FrameRecord& f = *Rec<FrameRecord>(frame);
    // The extent is scaled about the interior's upper left corner in long arithmetic: a natural
    // right of 2880 at 50 % lies 2880 * 50 / 100 = 1440 from area.left. The sign of natural.bottom
    // is kept, so a picture that runs towards negative y still does. The results must fit the
    // 16-bit fields of FrameInfo.
    FrameInfo info{};
    info.interiorLeft = std::int16_t(area.left), info.interiorTop = std::int16_t(area.top);
    info.interiorRight = std::int16_t(area.right), info.interiorBottom = std::int16_t(area.bottom);
    info.pictureLeft = std::int16_t(area.left + natural.left * percent / 100);
    info.pictureTop = std::int16_t(area.top + natural.top * percent / 100);
    info.pictureRight = std::int16_t(area.left + natural.right * percent / 100);
    info.pictureBottom = std::int16_t(area.top + natural.bottom * percent / 100);
    info.rotation = rotation;
    info.originX = f.originX, info.originY = f.originY;
    info.scaling = kScalePercent | kScaleKeepProportions | flags;
    info.background = f.backgroundColor;
    // At 200 % the picture can be larger than the frame, and the view shows no more than the
    // interior. Without the clip this paint could spill over the edge pixels that are compared.
    int saved = SaveDC(mem);
    IntersectClipRect(mem, area.left, area.top, area.right, area.bottom);
    EXPECT_EQ(e.paint(data, mem, mem, info), kPicOk);
    RestoreDC(mem, saved);
    e.terminate(data);
    GlobalFree(data);
    FreeLibrary(lib);
    std::vector<COLORREF> out = Pixels(mem, device);
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    return out;
  }
};

// The fields of a frame that the dialog may change, gathered so that one comparison covers them
// all. The frame's flags are not among them. bottom is negative for a picture that hangs below its
// origin, as the page's y runs up.
struct Scaled {
  WORD scaling, percentage, rotation;
  BYTE unit;
  short right, bottom;
  bool operator==(const Scaled&) const = default;
};
// Copies the values out of the record, so the result still holds the old state after a command has
// changed the frame or its document has been closed.
Scaled ScaledOf(HLOCAL frame) {
  const FrameRecord& f = *Rec<FrameRecord>(frame);
  return {f.scaling, f.percentage, f.rotation, f.scalingUnit, f.pictureRight, f.pictureBottom};
}

TEST_F(ScalingProgram, ThePictureShowsAtTheScaleAndTurnChosenByKeysAndMouseAndIsSavedSo) {
  Begin();
  const std::vector<BYTE> checks = BitmapData(64, 48);
  HLOCAL frame = PutPicture("CHECKS.BMP", ".BMP", checks);
  ASSERT_NE(frame, 0);
  struct Case {
    const char* what;
    std::vector<std::function<void(HWND)>> steps;
    long percent;
    WORD rotation;
    WORD flags;
  };
  // The cases build on each other, as all act on one frame: 50 %, then 200 %, then 90 degrees with
  // the 200 % kept, then inverted with both kept. Changing or reordering one changes what the
  // later ones must expect. Each function is a step run when the dialog is idle, so what one step
  // types or clicks has been handled before the next looks.
  std::vector<Case> cases;
  // Keys: Alt+P picks Percentage, Tab reaches its field, Enter is OK.
  cases.push_back({"50 % by keys",
                   {[](HWND) {
                      AltKey('P');
                      Tap(VK_TAB);
                      // Tab into an edit field selects its text, so the digits replace the
                      // percentage that stood there instead of being added to it.
                      Keys("50");
                      Tap(VK_TAB);
                    },
                    [](HWND) { Tap(VK_RETURN); }},
                   50, 0, 0});
  // The mouse: the Percentage button and OK clicked.
  cases.push_back({"200 % by the mouse",
                   {[](HWND d) { ClickOn(d, kIdScaleFit); },
                    [](HWND d) {
                      // The case before left the frame on Percentage, so the step before this one
                      // picked the fit button; this click then has to change the mode and is not a
                      // press on a button already set.
                      ClickOn(d, kIdScalePercent);
                      Tap(VK_TAB);
                      Keys("200");
                    },
                    [](HWND d) { ClickOn(d, IDOK); }},
                   200, 0, 0});
  // Alt+R reaches the rotation's field; its up arrow clicked once.
  cases.push_back({"turned by 90 degrees",
                   {[](HWND) {
                      AltKey('R');
                      // 89 is typed so that one press of the arrow must give 90, which tests the
                      // typed field and the spin together.
                      Keys("89");
                    },
                    [](HWND d) { ClickOn(d, kIdRotateUp); },
                    [](HWND d) {
                      EXPECT_EQ(Text(d, kIdRotateField), "90");
                      ClickOn(d, IDOK);
                    }},
                   200, 90, 0});
  // Invert Image by its letter.
  cases.push_back({"inverted",
                   {[](HWND) { AltKey('I'); },
                    [](HWND d) {
                      EXPECT_TRUE(Checked(d, kIdScaleInvert));
                      ClickOn(d, IDOK);
                    }},
                   200, 90, kScaleInvert});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The frame picked on the page, as a person picks it.
    Click(4320, 5040);
    ASSERT_TRUE(Rec<FrameRecord>(frame)->flags & kFrameSelected);
    // The steps are only queued here; they run inside Command, which returns after the dialog has
    // closed.
    for (auto& s : c.steps) dialogSteps.push_back(s);
    EXPECT_EQ(Command(kCmdGraphicsScaling), 1);
    // A step left over means the dialog closed early or never came up. The list is shared, so it
    // is emptied to keep such a step out of the next case's dialog.
    EXPECT_TRUE(dialogSteps.empty());
    dialogSteps.clear();
    const FrameRecord& f = *Rec<FrameRecord>(frame);
    EXPECT_EQ(f.scaling, kScalePercent | kScaleKeepProportions | c.flags);
    EXPECT_EQ(f.percentage, c.percent);
    EXPECT_EQ(f.rotation, c.rotation);
    RECT device{};
    std::vector<COLORREF> shown = ShownArea(frame, &device);
    std::vector<COLORREF> direct = DirectArea(frame, checks, c.percent, c.rotation, c.flags, device);
    ASSERT_EQ(shown.size(), direct.size());
    ASSERT_GT(shown.size(), 1000u);
    // Two blank areas would also be equal, so ink counts the pixels that are neither white nor
    // black, that is, neither bare background nor the dark diagonal.
    int differing = 0, ink = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      differing += shown[i] != direct[i];
      ink += direct[i] != 0xFFFFFF && direct[i] != 0;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(ink, 100) << "the picture is there";
  }
  EXPECT_EQ(DefaultBox.MessageCount, 0) << DefaultBox.LastMessage.text;
  // Taken before the document is reopened: the frame's handle belongs to the old document, and the
  // reopened one has its picture frame looked up anew.
  const Scaled chosen = ScaledOf(frame);
  SaveAndOpenAgainAs("C:\\DOCS\\SCALED.VLM");
  HLOCAL again = PictureFrame();
  ASSERT_NE(again, 0);
  EXPECT_EQ(ScaledOf(again), chosen) << "saved and read back";
}

}  // namespace

namespace {

// Each case runs the dialog on the selected frame with its steps; the
// frame's fields after it and what the steps saw.
TEST_F(ScalingProgram, TheDialogsSizesFollowTheNaturalSizeTheUnitAndTheLimits) {
  Begin();
  // 2000 x 1000 units at 1000 to the inch: 2880 x 1440 twips.
  HLOCAL wide = MetafileFrame(2000, 1000);
  ASSERT_NE(wide, 0);
  EXPECT_EQ(NaturalPictureSize(wide), (PictureSize{2880, 1440}));
  // The steps write to these locals by reference, which holds because they run inside Command,
  // while this function is still active.
  Fields half, halfInCm;
  dialogSteps.push_back([&](HWND d) {
    ClickOn(d, kIdScalePercent);
    Tap(VK_TAB);
    Keys("50");
    Tap(VK_TAB);
  });
  dialogSteps.push_back([&](HWND d) {
    // Read one step after the typing, when the dialog has worked out the sizes: 50 % of 2880 x
    // 1440 twips is 1440 x 720.
    half = SizeFields(d);
    ClickOn(d, kIdScaleUnit);
  });
  dialogSteps.push_back([&](HWND d) {
    halfInCm = SizeFields(d);
    ClickOn(d, IDOK);
  });
  EXPECT_EQ(Command(kCmdGraphicsScaling), 1);
  char inches[32], cm[32];
  LoadUnitName(inches, kUnitInches);
  LoadUnitName(cm, kUnitCentimeters);
  EXPECT_EQ(half.width, Inches(1440));
  EXPECT_EQ(half.height, Inches(720));
  EXPECT_EQ(half.unit, inches);
  EXPECT_EQ(halfInCm.unit, cm);
  // The centimetre text is parsed back instead of compared: 1440 twips are one inch, 2.54 cm, and
  // the digits shown must lead back to exactly that size.
  EXPECT_EQ(ParseMeasure(halfInCm.width.c_str(), kUnitCentimeters), 1440);
  EXPECT_EQ(ScaledOf(wide), (Scaled{kScalePercent | kScaleKeepProportions, 50, 0, kUnitCentimeters, 1440, -720}));

  // Percentage to Custom: the percentage stored is 100.
  dialogSteps.push_back([&](HWND d) {
    // The dialog opens on what the run before stored, so this also shows that the 50 was kept in
    // the frame.
    EXPECT_EQ(Text(d, kIdScalePercentField), "50");
    ClickOn(d, kIdScaleCustom);
  });
  dialogSteps.push_back([&](HWND d) {
    EXPECT_FALSE(Enabled(d, kIdScalePercentField));
    ClickOn(d, IDOK);
  });
  EXPECT_EQ(Command(kCmdGraphicsScaling), 1);
  // The mask leaves the sizing mode alone, so that options held in the higher bits do not take
  // part in the comparison.
  EXPECT_EQ(Rec<FrameRecord>(wide)->scaling & 0x0F, kScaleCustom);
  EXPECT_EQ(Rec<FrameRecord>(wide)->percentage, 100);

  // A custom width of no twips is refused: Enter leaves the dialog up.
  const Scaled before = ScaledOf(wide);
  bool stayed = false;
  dialogSteps.push_back([&](HWND d) {
    SetFocus(GetDlgItem(d, kIdScaleWidth));
    // Selects the whole text, so that the typed digit replaces the old width.
    SendDlgItemMessage(d, kIdScaleWidth, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
    Keys("0");
    Tap(VK_RETURN);
  });
  dialogSteps.push_back([&](HWND d) {
    // Both are needed: the dialog is still up after Enter, and the focus is on the field that was
    // refused. Cancel then ends it, since a dialog left open would keep Command from returning.
    stayed = IsWindow(d) && GetFocus() == GetDlgItem(d, kIdScaleWidth);
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(Command(kCmdGraphicsScaling), 0);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(ScaledOf(wide), before);
}

TEST_F(ScalingProgram, KeptProportionsRefuseASideWhoseOtherPassesTheLimit) {
  Begin();
  // 1 x 2: 1440 x 2880 twips, fitted with its proportions when put in.
  HLOCAL tall = MetafileFrame(1000, 2000);
  ASSERT_NE(tall, 0);
  bool refused = false;
  Fields followed;
  dialogSteps.push_back([&](HWND d) {
    // The fit stored when the picture was put in has to show as a ticked box, for the rest of the
    // test relies on one side following the other.
    EXPECT_TRUE(Checked(d, kIdScaleKeepProportions));
    SetFocus(GetDlgItem(d, kIdScaleWidth));
    SendDlgItemMessage(d, kIdScaleWidth, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
    Keys("22");  // 31680 twips, whose height would be 63360
    Tap(VK_RETURN);
  });
  dialogSteps.push_back([&](HWND d) {
    // Typing a width must also have moved the mode from fit to Custom, even though the value
    // itself was refused.
    refused = IsWindow(d) && Checked(d, kIdScaleCustom) && GetFocus() == GetDlgItem(d, kIdScaleWidth);
    SendDlgItemMessage(d, kIdScaleWidth, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
    Keys("5");
    // Leaving the field makes the height follow: 5 inches are 7200 twips, and 7200 * 2880 / 1440 =
    // 14400.
    Tap(VK_TAB);
  });
  dialogSteps.push_back([&](HWND d) {
    followed = SizeFields(d);
    Tap(VK_RETURN);
  });
  EXPECT_EQ(Command(kCmdGraphicsScaling), 1);
  EXPECT_TRUE(refused);
  EXPECT_EQ(followed.height, Inches(14400));
  const FrameRecord& f = *Rec<FrameRecord>(tall);
  EXPECT_EQ(f.scaling, kScaleCustom | kScaleKeepProportions);
  EXPECT_EQ(f.pictureRight, 7200);
  EXPECT_EQ(f.pictureBottom, -14400);
}

TEST_F(ScalingProgram, RotationInvertAndMergeAreOfferedOnlyForAPictureItsLibraryTurns) {
  Begin();
  HLOCAL bitmap = PutPicture("CHECKS.BMP", ".BMP", BitmapData(64, 48), {1440, 2880, 5040, 5760});
  HLOCAL meta = MetafileFrame(2000, 1000, {5760, 2880, 9360, 5760});
  ASSERT_TRUE(bitmap && meta);
  // The fields are set directly to reach states the dialog itself might not allow. 359 is the last
  // angle before the wrap, and the metafile gets the invert bit though inversion will not be
  // offered for it.
  Rec<FrameRecord>(bitmap)->scaling |= kScaleInvert;
  Rec<FrameRecord>(bitmap)->rotation = 359;
  Rec<FrameRecord>(meta)->scaling |= kScaleInvert;
  struct Case {
    const char* what;
    HLOCAL frame;
    bool eps;
    bool turns;
  } cases[] = {
      {"a bitmap", bitmap, false, true},
      {"a bitmap marked as a PostScript picture", bitmap, true, false},
      {"a metafile", meta, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto [l, t, r, b] = Rect(c.frame);
    Click((l + r) / 2, (t + b) / 2);
    ASSERT_TRUE(Rec<FrameRecord>(c.frame)->flags & kFrameSelected);
    // Marked after the click that selects the frame, so the queue run by that click does not paint
    // the bitmap as a PostScript picture.
    if (c.eps) Rec<FrameRecord>(c.frame)->flags |= kFrameEps;
    const Scaled before = ScaledOf(c.frame);
    // rotation, invert and inverted start as the opposite of what is expected, so a first step
    // that never runs fails the checks below.
    bool rotation = !c.turns, invert = !c.turns, merge = true, inverted = !c.turns;
    std::string angle, wrappedUp, wrappedDown;
    dialogSteps.push_back([&](HWND d) {
      rotation = Enabled(d, kIdRotateField) && Enabled(d, kIdRotateUp) && Enabled(d, kIdRotateDown);
      invert = Enabled(d, kIdScaleInvert);
      merge = Enabled(d, kIdScaleMerge);
      inverted = Checked(d, kIdScaleInvert);
      angle = Text(d, kIdRotateField);
      // Up from 359 must give 0, and down from 0 must give 359 again. The arrows are pressed only
      // when enabled; for the other pictures the steps just read the blank field.
      if (rotation) ClickOn(d, kIdRotateUp);
    });
    dialogSteps.push_back([&](HWND d) {
      wrappedUp = Text(d, kIdRotateField);
      if (rotation) ClickOn(d, kIdRotateDown);
    });
    dialogSteps.push_back([&](HWND d) {
      wrappedDown = Text(d, kIdRotateField);
      // No paint after the dialog takes the bitmap for a PostScript picture.
      Rec<FrameRecord>(c.frame)->flags &= ~kFrameEps;
      SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(Command(kCmdGraphicsScaling), 0);
    // The steps hold references to this round's locals, so none may survive into the next round if
    // the dialog did not come up.
    dialogSteps.clear();
    EXPECT_EQ(rotation, c.turns);
    EXPECT_EQ(invert, c.turns);
    EXPECT_EQ(merge, c.turns);
    EXPECT_EQ(inverted, c.turns) << "shown unchecked when it cannot be had";
    EXPECT_EQ(angle, c.turns ? "359" : "");
    if (c.turns) {
      EXPECT_EQ(wrappedUp, "0") << "the spins go round";
      EXPECT_EQ(wrappedDown, "359");
    }
    EXPECT_EQ(ScaledOf(c.frame), before) << "Cancel changes nothing";
  }
}

TEST_F(ScalingProgram, AnExtentThatRunsDownStillGivesThePicturesSize) {
  Begin();
  // The library reports (0, 0, 1440, 720): top above bottom the wrong way.
  HLOCAL down = PutPicture("DOWN.DWN", ".DWN", {'x'}, {1440, 2880, 8640, 4320});
  ASSERT_NE(down, 0);
  EXPECT_EQ(NaturalPictureSize(down), (PictureSize{1440, 720}));
  Fields original;
  dialogSteps.push_back([&](HWND d) { ClickOn(d, kIdScaleOriginal); });
  dialogSteps.push_back([&](HWND d) {
    original = SizeFields(d);
    SendMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  Command(kCmdGraphicsScaling);
  EXPECT_EQ(original.width, Inches(1440));
  EXPECT_EQ(original.height, Inches(720));
  // Fitted with its proportions into a frame more than twice as wide as
  // high: the height decides, as for the same picture reported upwards.
  HDC dc = GetViewDC();
  // The picture has to be active before ScalePicture is called directly, as no command or paint
  // prepares it here.
  ASSERT_EQ(ActivatePicture(down, kSourceStream), 1);
  RECT area{};
  GetFrameInteriorRect(dc, down, &area, 2);
  long height = std::abs(long(area.bottom) - area.top);
  // The picture is 1440 x 720, twice as wide as high. Only in an area wider than that does the
  // height set the scale, so the formula below depends on this check.
  ASSERT_GT(std::abs(long(area.right) - area.left), 2 * height);
  Rec<FrameRecord>(down)->scaling = kScaleFit | kScaleKeepProportions;
  ScalePicture(down, dc);
  // An interior height of 1400, for example, gives a width of 1440 * 1400 / 720 = 2800.
  EXPECT_EQ(Rec<FrameRecord>(down)->pictureRight, 1440 * height / 720);
}

TEST_F(ScalingProgram, ACommandWhoseItemsAreMissingOrWrongChangesNothingAndLeavesNothingQueued) {
  Begin();
  HLOCAL frame = MetafileFrame(2000, 1000);
  ASSERT_NE(frame, 0);
  const Scaled before = ScaledOf(frame);
  using Push = void (*)();
  // A plain function pointer is enough because the lambdas capture nothing. The items go in as
  // mode, percentage, unit, width, height, rotation, and each full row has one of them wrong, so
  // the refusal can be laid to that item.
  struct {
    const char* what;
    Push push;
  } cases[] = {
      {"nothing queued", [] {}},
      {"a text for the mode", [] { PushArgString("custom"); }},
      {"a width that does not read",
       [] { PushArgInt(kScaleCustom), PushArgInt(100), PushArgInt(kUnitInches), PushArgString("wide"), PushArgString("1"), PushArgInt(0); }},
      {"a width of no twips",
       [] { PushArgInt(kScaleCustom), PushArgInt(100), PushArgInt(kUnitInches), PushArgString("0"), PushArgString("1"), PushArgInt(0); }},
      {"a height past 22 inches",
       [] { PushArgInt(kScaleCustom), PushArgInt(100), PushArgInt(kUnitInches), PushArgString("1"), PushArgString("23"), PushArgInt(0); }},
      {"a unit that is none",
       [] { PushArgInt(kScaleCustom), PushArgInt(100), PushArgInt(9), PushArgString("1"), PushArgString("1"), PushArgInt(0); }},
      {"a percentage of 0",
       [] { PushArgInt(kScalePercent), PushArgInt(0), PushArgInt(kUnitInches), PushArgString("1"), PushArgString("1"), PushArgInt(0); }},
      {"two sizing modes at once",
       [] { PushArgInt(kScaleOriginal | kScaleFit), PushArgInt(100), PushArgInt(kUnitInches), PushArgString("1"), PushArgString("1"), PushArgInt(0); }},
      {"a rotation of 360",
       [] { PushArgInt(kScaleCustom), PushArgInt(100), PushArgInt(kUnitInches), PushArgString("1"), PushArgString("1"), PushArgInt(360); }},
      {"the rotation missing",
       [] { PushArgInt(kScaleCustom), PushArgInt(100), PushArgInt(kUnitInches), PushArgString("1"), PushArgString("1"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.push();
    // A stale item behind them (of a kind no pop of the command takes),
    // which must not reach the next command.
    PushArgLong(240);
    // Run directly and not through the dialog, so the items come from the queue. A refusal is -2,
    // distinct from the 0 of a cancelled dialog.
    EXPECT_EQ(CmdGraphicsScaling(Startup.Instance, Frame.Window, kCmdGraphicsScaling, 0, 1), -2);
    // The 240 would come out here if the command had stopped at the bad item without clearing the
    // rest.
    std::int32_t v = 0;
    EXPECT_FALSE(PopArgLong(&v)) << "the queue emptied";
    EXPECT_EQ(ScaledOf(frame), before);
  }
  // The same items, right, are taken.
  PushArgInt(kScaleCustom), PushArgInt(50), PushArgInt(kUnitInches), PushArgString("1"), PushArgString("0.5"), PushArgInt(30);
  // The 50 is accepted but not kept: a custom size stores 100, as it did from the dialog. "1" and
  // "0.5" inches become 1440 and 720 twips, the latter stored as -720.
  EXPECT_EQ(CmdGraphicsScaling(Startup.Instance, Frame.Window, kCmdGraphicsScaling, 0, 1), 1);
  EXPECT_EQ(ScaledOf(frame), (Scaled{kScaleCustom, 100, 30, kUnitInches, 1440, -720}));
}

TEST(ProportionalSize, ASideOfNoneFollowsTheOtherAndBothGivenKeepWithinBoth) {
  const PictureSize natural{2880, 1440};
  // 0 stands for a side not given. With 5760 x 720 the width would need a height of 2880, more
  // than the 720 allowed, so the height decides: 720 * 2880 / 1440 = 1440. In the last row 31680 *
  // 1440 is 45619200, far past 16 bits.
  struct {
    long width, height;
    PictureSize expected;
  } cases[] = {
      {1440, 0, {1440, 720}},
      {0, 720, {1440, 720}},
      {2880, 2880, {2880, 1440}},  // the height would overflow: reduced
      {5760, 720, {1440, 720}},    // the width would: reduced
      {31680, 0, {31680, 15840}},  // 32-bit products
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width * 100000 + c.height);
    EXPECT_EQ(ProportionalSize(natural, c.width, c.height), c.expected);
  }
}

}  // namespace
