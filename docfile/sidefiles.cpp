// Side-file numbers and the copies of side files that a save makes.
#include "docfile/sidefiles.h"

#include <cstring>

#include "docfile/docfile.h"
#include "docfile/pictures.h"
#include "platform/dosfile.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/swapstore.h"

namespace {

// The numbers the open document's side files use, a bit each.
struct SideFileMapState {
  std::vector<BYTE> Used = std::vector<BYTE>((kSideFileNumbers + 7) / 8);
};
SideFileMapState SideFileMap{};

// ".GBK" is the grammar checker's backup of a document checked in place:
// as a side file it would be taken for the backup, and the backup would
// replace the picture. Numbers of files a document already names are
// still marked; none is ever given out.
int GrammarBackupNumber() {
  static const int number = DecodeSideFileNumber("BK");
  return number;
}

bool Test(const std::vector<BYTE>& m, int k) { return m[std::size_t(k / 8)] & (0x80 >> (k % 8)); }
void Set(std::vector<BYTE>& m, int k) { m[std::size_t(k / 8)] |= BYTE(0x80 >> (k % 8)); }
void Clear(std::vector<BYTE>& m, int k) { m[std::size_t(k / 8)] &= BYTE(~(0x80 >> (k % 8))); }

// Every picture frame of the document.
template <class F>
void ForEachPicture(F f) {
  auto list = [&](HLOCAL h) {
    for (; h; h = Rec<FrameRecord>(h)->next)
      if (Rec<FrameRecord>(h)->flags & kFramePicture) f(h);
  };
  list(Document.PageFrames);
  list(Document.AnchoredFrames);
  for (HLOCAL l = Document.LayoutList; l; l = Rec<PageLayout>(l)->next) list(Rec<PageLayout>(l)->frames);
}

int NumberOf(const char* sideFile) {
  std::size_t n = std::strlen(sideFile);
  return n >= 2 ? DecodeSideFileNumber(sideFile + n - 2) : -1;
}

// "VISDSnapshotSave" Y: snapshots go with the document as side files.
bool SnapshotsKeptAsSideFiles() {
  char mode[8];
  GetProfileString(kProgramSection, "VISDSnapshotSave", "", mode, sizeof mode);
  return mode[0] == 'Y' || mode[0] == 'y';
}

void ShowWithName(WORD id, const char* name) {
  char text[kMessageBufferBytes];
  FormatResString(id, text, name);
  AppMessageBox(App.FrameWindow, text, ProgramTitle(), kMbIconInformation, 1043);
}

}  // namespace

bool SideFileNamesFit(const char* target) {
  if (SideFileName(target, ".G00").size() < std::size_t(kFrameStringBytes)) return true;
  bool pictures = false;
  ForEachPicture([&](HLOCAL) { pictures = true; });
  return !pictures;
}

bool MarkSideFileNumber(int k) {
  if (k < 0 || k >= kSideFileNumbers || Test(SideFileMap.Used, k)) return false;
  Set(SideFileMap.Used, k);
  return true;
}

bool IsSideFileNumberUsed(int k) { return k >= 0 && k < kSideFileNumbers && Test(SideFileMap.Used, k); }

int AllocSideFileNumber() {
  for (int k = 0; k < kSideFileNumbers; ++k)
    if (k != GrammarBackupNumber() && !Test(SideFileMap.Used, k)) {
      Set(SideFileMap.Used, k);
      return k;
    }
  return -1;
}

void FreeSideFileNumbers() { std::fill(SideFileMap.Used.begin(), SideFileMap.Used.end(), 0); }

BOOL PrepareSideFiles(const char* target, bool sameName, SideFileSave* save) {
  save->before = SideFileMap.Used;
  save->saved = SideFileMap.Used;
  save->sameName = sameName;
  if (!sameName) FreeSideFileNumbers();
  BOOL ok = TRUE;
  // A fresh number whose file does not exist beside the target.
  auto freshSideFile = [&](std::string* copy) {
    while (true) {
      int n = AllocSideFileNumber();
      char code[3];
      if (n < 0 || !EncodeSideFileNumber(n, code)) {
        ShowWithName(kMsgUnableToCreate, SideFileName(target, ".G??").c_str());
        return false;
      }
      *copy = SideFileName(target, (std::string(".G") + code).c_str());
      // A name held by anything, a dangling link included, is not free.
      if (!DosNameTaken(*copy)) return true;
    }
  };
  auto copyTo = [&](const char* from, const std::string& copy) {
    int error = 0;
    if (DuplicateToNewFile(from, copy.c_str(), &error)) return true;
    // Only a file this copy made is deleted; a name taken meanwhile stays.
    if (error != DOS_CANNOT_CREATE && error != DOS_FILE_NOT_FOUND) DosDelete(copy);
    ShowWithName(kMsgUnableToCreate, copy.c_str());
    return false;
  };
  bool keepSnapshots = SnapshotsKeptAsSideFiles();
  // A temporary snapshot of this instance into a side file of the target;
  // the temporary file goes once the save has succeeded.
  auto snapshotStep = [&](HLOCAL h) {
    FrameRecord& f = *Rec<FrameRecord>(h);
    char snapshot[kFrameStringBytes];
    GetFrameString(f, kSnapshotFile, snapshot, sizeof snapshot);
    if (!keepSnapshots || (f.flags & kFrameEps) || !snapshot[0] || !IsOwnTemporaryFile(snapshot)) return;
    std::string copy;
    if (!freshSideFile(&copy)) return;
    int error = 0;
    if (!DuplicateToNewFile(snapshot, copy.c_str(), &error)) {
      if (error != DOS_CANNOT_CREATE && error != DOS_FILE_NOT_FOUND) DosDelete(copy);
      return;
    }
    save->renamed.push_back({h, snapshot, copy, snapshot, kSnapshotFile});
    SetFrameString(f, kSnapshotFile, copy.c_str());
  };
  auto dataStep = [&](HLOCAL h) {
    if (!ok) return;
    FrameRecord& f = *Rec<FrameRecord>(h);
    char data[kFrameStringBytes], temp[kFrameStringBytes];
    GetFrameString(f, kSourceFile, data, sizeof data);
    GetFrameString(f, kTempDataFile, temp, sizeof temp);
    // Data only in a temporary file (a converted picture, or an EPS file
    // pasted from the clipboard) goes into a new side file of the target,
    // under either name.
    bool epsCopy = (f.flags & kFrameEps) && !(f.flags & kFrameUserFile) && IsOwnTemporaryFile(data);
    if ((temp[0] && !data[0]) || epsCopy) {
      std::string copy;
      if (!freshSideFile(&copy) || !copyTo(epsCopy ? data : temp, copy)) {
        ok = FALSE;
        return;
      }
      // The temporary file goes once the save has succeeded.
      save->renamed.push_back({h, epsCopy ? data : "", copy, epsCopy ? data : temp});
      SetFrameString(f, kSourceFile, copy.c_str());
      return;
    }
    // The user's own files are named, never copied.
    if (sameName) {
      char snapshot[kFrameStringBytes];
      GetFrameString(f, kSnapshotFile, snapshot, sizeof snapshot);
      for (const char* used : {data, snapshot})
        if (IsSideFileOf(used, DocumentFile.DocumentName) && NumberOf(used) >= 0) Clear(save->saved, NumberOf(used));
      return;
    }
    if (!IsSideFileOf(data, DocumentFile.DocumentName)) return;
    std::string copy;
    if (!freshSideFile(&copy) || !copyTo(data, copy)) {
      ok = FALSE;
      return;
    }
    save->renamed.push_back({h, data, copy, ""});
    SetFrameString(f, kSourceFile, copy.c_str());
    // A snapshot is a cache: made again for the new name when painted.
    SetFrameString(f, kSnapshotFile, "");
  };
  ForEachPicture([&](HLOCAL h) {
    dataStep(h);
    if (ok) snapshotStep(h);
  });
  return ok;
}

void UndoSideFiles(SideFileSave* save, bool deleteCopies) {
  for (auto& r : save->renamed) {
    SetFrameString(*Rec<FrameRecord>(r.frame), r.kind, r.oldName.c_str());
    if (deleteCopies) DosDelete(r.copy);  // made by this save
  }
  save->renamed.clear();
  SideFileMap.Used = save->before;
}

void FinishSideFiles(const char* target, SideFileSave* save) {
  // The saved document names the copies: the temporary files they were
  // made from are no longer used by anything.
  for (auto& r : save->renamed) {
    if (r.temporary.empty()) continue;
    if (r.kind == kSnapshotFile) {
      DeleteOwnTemporaryFile(r.temporary.c_str());
      continue;
    }
    FrameRecord& f = *Rec<FrameRecord>(r.frame);
    char temp[kFrameStringBytes];
    GetFrameString(f, kTempDataFile, temp, sizeof temp);
    if (lstrcmpi(temp, r.temporary.c_str()) == 0) SetFrameString(f, kTempDataFile, "");
    DeleteOwnTemporaryFile(r.temporary.c_str());
  }
  save->renamed.clear();
  if (!save->sameName) return;
  for (int k = 0; k < kSideFileNumbers; ++k) {
    if (!Test(save->saved, k)) continue;
    // In use at the start of the save and unused by the saved copy.
    Clear(SideFileMap.Used, k);
    char code[3];
    EncodeSideFileNumber(k, code);
    DosDelete(SideFileName(target, (std::string(".G") + code).c_str()));
  }
}
