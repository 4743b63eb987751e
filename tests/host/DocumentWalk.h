// Walks a document the way the plug-in reads one: pages, page content,
// words, page labels, outline, name trees and form fields, then copies its
// pages into a new document and takes its outline apart. Shared by the
// hostile-file tests and the PDF fuzz target; any outcome but a host error
// or a result is a fault.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "core/FileSys.h"
#include "core/HostImpl.h"

namespace docwalk {

using namespace hostimpl;

// Limits that keep one input quick; the host itself must cope with more.
constexpr int kMaxPages = 8;
constexpr int kMaxItems = 2000;

// Calls fn, absorbing the host error it may raise.
template <class F>
inline void Guarded(F&& fn) {
  try {
    fn();
  } catch (const ASHostError&) {
  }
}

// Page content: every element, containers and forms included, by an
// explicit list rather than recursion.
inline void WalkContent(PDEContent top) {
  // A form's content comes acquired for its caller, who releases it, also
  // when a later element raises.
  struct Acquired {
    std::vector<PDEContent> contents;
    ~Acquired() {
      for (PDEContent c : contents) PDERelease(reinterpret_cast<PDEObject>(c));
    }
  } acquired;
  std::vector<PDEContent> todo{top};
  int seen = 0;
  while (!todo.empty() && seen < kMaxItems) {
    PDEContent content = todo.back();
    todo.pop_back();
    ASInt32 n = PDEContentGetNumElems(content);
    for (ASInt32 i = 0; i < n && seen < kMaxItems; ++i, ++seen) {
      PDEElement e = PDEContentGetElem(content, i);
      ASFixedRect box;
      PDEElementGetBBox(e, &box);
      switch (PDEObjectGetType(reinterpret_cast<PDEObject>(e))) {
        case kPDEContainer: todo.push_back(PDEContainerGetContent(reinterpret_cast<PDEContainer>(e))); break;
        case kPDEForm:
          acquired.contents.push_back(PDEFormGetContent(reinterpret_cast<PDEForm>(e)));
          todo.push_back(acquired.contents.back());
          break;
        case kPDEGroup: todo.push_back(PDEGroupGetContent(reinterpret_cast<PDEGroup>(e))); break;
        case kPDEText: {
          PDEText text = reinterpret_cast<PDEText>(e);
          ASInt32 runs = PDETextGetNumRuns(text);
          for (ASInt32 r = 0; r < runs && r < 64; ++r) {
            ASUns8 buffer[4096];
            if (PDETextRunGetNumChars(text, r) < 1024) PDETextGetText(text, kPDETextRun, r, buffer);
          }
          break;
        }
        default: break;
      }
    }
  }
}

// Link borders: numbers read from the file become fixed-point values.
inline void WalkAnnots(PDPage page) {
  ASInt32 n = PDPageGetNumAnnots(page);
  for (ASInt32 i = 0; i < n && i < kMaxItems; ++i) {
    PDAnnot annot = PDPageGetAnnot(page, i);
    if (!PDAnnotIsValid(annot) || PDAnnotGetSubtype(annot) != ASAtomFromString("Link")) continue;
    PDLinkAnnotBorder border;
    PDLinkAnnotGetBorder(annot, &border);
  }
}

inline ASBool CountWord(PDWordFinder finder, PDWord word, ASInt32, void* data) {
  ASText text = ASTextNew();
  PDWordGetASText(word, 0, text);
  ASTextDestroy(text);
  for (ASInt16 i = 0; i < PDWordGetLength(word) && i < 64; ++i) {
    ASFixedQuad quad;
    PDWordGetCharQuad(word, i, &quad);
    PDWordGetNthCharStyle(finder, word, i);
  }
  return ++*static_cast<int*>(data) < kMaxItems;
}

inline void WalkPages(PDDoc doc) {
  ASInt32 pages = PDDocGetNumPages(doc);
  for (ASInt32 i = 0; i < pages && i < kMaxPages; ++i) {
    Guarded([&] {
      PDPage page = PDDocAcquirePage(doc, i);
      Guarded([&] { WalkContent(PDPageAcquirePDEContent(page, 0)); });
      Guarded([&] { WalkAnnots(page); });
      Guarded([&] { PDPageReleasePDEContent(page, 0); });
      PDPageRelease(page);
    });
    Guarded([&] {
      ASText label = ASTextNew();
      Guarded([&] {
        if (PDDocGetLabelForPageNumWithASText(doc, i, label)) PDDocFindPageNumForLabelWithASText(doc, label);
      });
      ASTextDestroy(label);
    });
  }
  Guarded([&] {
    PDWordFinder finder = PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, 0, nullptr);
    for (ASInt32 i = 0; i < pages && i < kMaxPages; ++i) {
      int words = 0;
      Guarded([&] { PDWordFinderEnumWords(finder, i, CountWord, &words); });
    }
    PDWordFinderDestroy(finder);
  });
}

// The outline in document order, by an explicit list.
inline void WalkOutline(PDDoc doc) {
  std::vector<PDBookmark> todo{PDDocGetBookmarkRoot(doc)};
  int seen = 0;
  while (!todo.empty() && ++seen < kMaxItems) {
    PDBookmark b = todo.back();
    todo.pop_back();
    if (!PDBookmarkIsValid(b)) continue;
    char title[256];
    PDBookmarkGetTitle(b, title, sizeof title);
    PDBookmarkGetCount(b);
    PDBookmarkGetAction(b);
    PDBookmark next = PDBookmarkGetNext(b);
    if (PDBookmarkIsValid(next)) todo.push_back(next);
    if (PDBookmarkHasChildren(b)) todo.push_back(PDBookmarkGetFirstChild(b));
  }
  PDBookmarkGetByTitle(PDDocGetBookmarkRoot(doc), "x", 1, -1);
}

inline void WalkNameTrees(PDDoc doc) {
  for (const char* name : {"Dests", "EmbeddedFiles", "JavaScript"}) {
    Guarded([&] {
      PDNameTree tree = PDDocGetNameTree(doc, ASAtomFromString(name));
      if (PDNameTreeIsValid(tree)) {
        // Enough lookups for a tree to get its lookup index built.
        for (int i = 0; i < 20; ++i) PDNameTreeGet(tree, i % 2 ? "a" : "zzzz", i % 2 ? 1 : 4);
      }
    });
  }
}

inline void WalkFields(PDDoc doc) {
  CosObj form = CosDictGet(CosDocGetRoot(PDDocGetCosDoc(doc)), ASAtomFromString("AcroForm"));
  if (CosObjGetType(form) != CosDict) return;
  std::vector<CosObj> todo{CosDictGet(form, ASAtomFromString("Fields"))};
  int seen = 0;
  while (!todo.empty() && ++seen < kMaxItems) {
    CosObj list = todo.back();
    todo.pop_back();
    if (CosObjGetType(list) != CosArray) continue;
    for (ASTArraySize i = 0; i < CosArrayLength(list) && i < kMaxItems; ++i) {
      CosObj obj = CosArrayGet(list, i);
      if (CosObjGetType(obj) != CosDict) continue;
      AFPDField field = AFPDFieldFromCosObj(obj);
      if (!AFPDFieldIsValid(field)) continue;
      AFPDFieldGetName(field);
      AFPDFieldGetValue(field);
      AFPDFieldIsTerminal(field);
      todo.push_back(CosDictGet(obj, ASAtomFromString("Kids")));
    }
  }
}

inline void CopyPages(PDDoc doc) {
  ASInt32 pages = PDDocGetNumPages(doc);
  if (pages < 1) return;
  PDDoc copy = PDDocCreate();
  Guarded([&] {
    PDDocInsertPages(copy, -2, doc, 0, pages < kMaxPages ? pages : kMaxPages, PDInsertAll, nullptr, nullptr, nullptr,
                     nullptr);
  });
  PDDocClose(copy);
}

// Destroys every top-level bookmark with everything below it.
inline void DestroyOutline(PDDoc doc) {
  PDBookmark root = PDDocGetBookmarkRoot(doc);
  for (int i = 0; i < kMaxItems && PDBookmarkIsValid(root) && PDBookmarkHasChildren(root); ++i)
    PDBookmarkDestroy(PDBookmarkGetFirstChild(root));
}

// Opens the file, walks it, copies it and closes it; false when it cannot
// be opened (a host error).
inline bool WalkFile(const std::string& path) {
  ASPathName name = host::MakePath(path);
  PDDoc doc = nullptr;
  Guarded([&] { doc = PDDocOpen(name, nullptr, nullptr, true); });
  ASFileSysReleasePath(nullptr, name);
  if (!doc) return false;
  Guarded([&] { WalkPages(doc); });
  Guarded([&] { WalkOutline(doc); });
  Guarded([&] { WalkNameTrees(doc); });
  Guarded([&] { WalkFields(doc); });
  Guarded([&] { CopyPages(doc); });
  Guarded([&] { DestroyOutline(doc); });
  PDDocClose(doc);
  return true;
}

}  // namespace docwalk
