/*
 * Finds keywords in a text in a single pass. Keywords collect in a map; Build turns them into a
 * tree of shared prefixes, then links each node to where matching can resume after a mismatch.
 * Search follows those links and never steps back in the text. A keyword added after Build is not
 * found until the next Build.
 */
#include "selection/KeywordTree.h"

#include <algorithm>
#include <deque>

void SortSearchMatches(CSearchMatchArray& matches) {
  std::vector<CSearchMatch> v;
  v.reserve(static_cast<size_t>(matches.GetSize()));
  for (INT_PTR i = 0; i < matches.GetSize(); ++i) v.push_back(matches[i]);
  std::stable_sort(v.begin(), v.end(), [](const CSearchMatch& a, const CSearchMatch& b) {
    return a.Length != b.Length ? a.Length > b.Length : a.End < b.End;
  });
  matches.RemoveAll();
  for (const CSearchMatch& m : v) matches.Add(m);
}

CKeywordTree::CKeywordTree() { Clear(); }

CKeywordTreeNode* CKeywordTree::NewNode(char16_t c) {
  m_nodes.push_back(std::make_unique<CKeywordTreeNode>());
  m_nodes.back()->Character = c;
  return m_nodes.back().get();
}

void CKeywordTree::AddKeyword(const CStringW& keyword, void* value) { m_keywords[keyword.GetStdString()] = value; }

void CKeywordTree::Clear() {
  m_nodes.clear();
  m_root = NewNode(0);
  m_root->Failure = m_root;
  m_built = false;
}

void CKeywordTree::Empty() {
  Clear();
  m_keywords.clear();
}

void CKeywordTree::Build() {
  Clear();
  for (const auto& entry : m_keywords) {
    // An empty keyword would mark the root, and every failure link ending there would then report
    // it.
    if (entry.first.empty()) continue;
    CKeywordTreeNode* node = m_root;
    for (char16_t c : entry.first) {
      auto found = node->Children.find(c);
      if (found == node->Children.end()) found = node->Children.emplace(c, NewNode(c)).first;
      node = found->second;
    }
    // Points into m_keywords, whose entries stay in place as others are added, so Empty must drop
    // the nodes along with them.
    node->Keyword = &entry;
  }
  // Breadth first, so that every failure node is done before its users.
  std::deque<CKeywordTreeNode*> queue;
  for (auto& child : m_root->Children) {
    child.second->Failure = m_root;
    queue.push_back(child.second);
  }
  while (!queue.empty()) {
    CKeywordTreeNode* r = queue.front();
    queue.pop_front();
    for (auto& [c, q] : r->Children) {
      queue.push_back(q);
      CKeywordTreeNode* v = r->Failure;
      while (v != m_root && v->Children.find(c) == v->Children.end()) v = v->Failure;
      auto next = v->Children.find(c);
      q->Failure = (next != v->Children.end() && next->second != q) ? next->second : m_root;
      // The failure node is nearer the root, so its own link is already set. With "he" and "she",
      // the node for "she" links to "he".
      q->OutputLink = q->Failure->Keyword ? q->Failure : q->Failure->OutputLink;
    }
  }
  m_built = true;
}

bool CKeywordTree::Search(LPCWSTR text, CSearchMatchArray& matches) const {
  // Before Build, matches is left as it was; a null text empties it and succeeds.
  if (!m_built) return false;
  matches.RemoveAll();
  if (!text) return true;
  const CKeywordTreeNode* node = m_root;
  for (int p = 0; text[p]; ++p) {
    char16_t c = text[p];
    while (node != m_root && node->Children.find(c) == node->Children.end()) node = node->Failure;
    auto child = node->Children.find(c);
    if (child == node->Children.end()) continue;  // back at the root
    node = child->second;
    // Goes from longest to shortest: "she" at p = 2 adds "she", then "he", both with End 2.
    for (const CKeywordTreeNode* out = node->Keyword ? node : node->OutputLink; out; out = out->OutputLink) {
      CSearchMatch m;
      m.End = p;
      m.Text = CStringW(out->Keyword->first);
      m.Length = m.Text.GetLength();
      m.Value = out->Keyword->second;
      matches.Add(m);
    }
  }
  return true;
}
