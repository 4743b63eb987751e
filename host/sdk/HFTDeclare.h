// Declares one host function table for the plug-in: its selectors, its
// table pointer and version, and an inline wrapper for every entry that
// calls through the table under the host interface's own name.
// Include with HFT_TABLE (the table's name) and HFT_INC (its entry list).
// No include guard: included once per table.
#define HFT_CAT2(a, b) a##b
#define HFT_CAT(a, b) HFT_CAT2(a, b)

enum HFT_CAT(HFT_TABLE, Selectors) {
#define HFT_PROC(ret, name, params, args) name##_SEL,
#include HFT_INC
#undef HFT_PROC
  HFT_CAT(HFT_TABLE, NumSelectors)
};

extern HFT HFT_CAT(HFT_CAT(g, HFT_TABLE), HFT);
extern ASVersion HFT_CAT(HFT_CAT(g, HFT_TABLE), Version);

#define HFT_PROC(ret, name, params, args)                                                           \
  typedef ret(*name##_SELPROTO) params;                                                             \
  inline ret name params {                                                                          \
    return reinterpret_cast<name##_SELPROTO>(HFT_CAT(HFT_CAT(g, HFT_TABLE), HFT)[name##_SEL]) args; \
  }
#include HFT_INC
#undef HFT_PROC
