// Every occurrence of every keyword of a list in a text, in one pass: an
// Aho-Corasick automaton over UTF-16 units.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/CString.h"
#include "mfc/Collections.h"

struct CSearchMatch {
  int End = 0;            // index of the keyword's last unit in the text
  int Length = 0;         // the keyword's length
  CStringW Text;          // the keyword
  void* Value = nullptr;  // the owner's value for the keyword
};
typedef CArray<CSearchMatch, const CSearchMatch&> CSearchMatchArray;

// Longest first, ties by end, smallest first.
void SortSearchMatches(CSearchMatchArray& matches);

struct CKeywordTreeNode {
  CKeywordTreeNode* Failure = nullptr;
  // The node of the longest proper suffix that ends a keyword: the chain
  // of these from a node gives the keywords that end there, without
  // copying them into every node.
  CKeywordTreeNode* OutputLink = nullptr;
  const std::pair<const std::u16string, void*>* Keyword = nullptr;
  char16_t Character = 0;
  std::map<char16_t, CKeywordTreeNode*> Children;
};

class CKeywordTree {
 public:
  CKeywordTree();
  CKeywordTree(const CKeywordTree&) = delete;
  CKeywordTree& operator=(const CKeywordTree&) = delete;

  // A later value for the same keyword replaces the earlier one; the tree
  // changes only with Build. An empty keyword is never found.
  void AddKeyword(const CStringW& keyword, void* value);
  void Build();
  bool Search(LPCWSTR text, CSearchMatchArray& matches) const;
  void Clear();
  void Empty();
  bool IsBuilt() const { return m_built; }

 private:
  CKeywordTreeNode* NewNode(char16_t c);

  std::map<std::u16string, void*> m_keywords;
  // Every node, owned here, so that no deletion walks the tree's depth.
  std::vector<std::unique_ptr<CKeywordTreeNode>> m_nodes;
  CKeywordTreeNode* m_root = nullptr;
  bool m_built = false;
};
