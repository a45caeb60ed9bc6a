#include "Runtime/Text/GlyphPacking.h"

#include <algorithm>
#include <climits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace GlyphPackingDetail
{
typedef PlacedGlyphRects::EdgeGroup EdgeGroup;
// One of a group's four edge arrays.
typedef int (EdgeGroup::*EdgeArray)[4];

#if defined(__SSE2__)
inline __m128i Load(const int (&edges)[4])
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(edges));
}

inline __m128i Select(__m128i mask, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

inline __m128i Max(__m128i a, __m128i b)
{
    return Select(_mm_cmpgt_epi32(a, b), a, b);
}
#endif

// The largest edge not beyond limit among the entries whose span [low, high) meets [from, to);
// floor when none is larger. Newest first, and done at an edge equal to the limit (nothing can be
// nearer): a candidate point usually lies on an edge of a recent rectangle.
int NearestEdgeBefore(const std::vector<EdgeGroup>& groups, EdgeArray edge, EdgeArray low, EdgeArray high, int from,
                      int to, int limit, int floor)
{
#if defined(__SSE2__)
    const __m128i vFrom = _mm_set1_epi32(from), vTo = _mm_set1_epi32(to), vLimit = _mm_set1_epi32(limit);
    const __m128i vFloor = _mm_set1_epi32(floor);
    __m128i best = vFloor;
    for (auto g = groups.rbegin(); g != groups.rend(); ++g)
    {
        const EdgeGroup& group = *g;
        const __m128i e = Load(group.*edge);
        const __m128i meets =
            _mm_and_si128(_mm_cmplt_epi32(vFrom, Load(group.*high)), _mm_cmplt_epi32(Load(group.*low), vTo));
        const __m128i before = _mm_andnot_si128(_mm_cmpgt_epi32(e, vLimit), meets);
        if (_mm_movemask_epi8(_mm_and_si128(before, _mm_cmpeq_epi32(e, vLimit))) != 0)
            return limit;
        best = Max(best, Select(before, e, vFloor));
    }
    best = Max(best, _mm_shuffle_epi32(best, _MM_SHUFFLE(1, 0, 3, 2)));
    best = Max(best, _mm_shuffle_epi32(best, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(best);
#else
    int best = floor;
    for (auto g = groups.rbegin(); g != groups.rend(); ++g)
    {
        const int* e = (*g).*edge;
        const int* lo = (*g).*low;
        const int* hi = (*g).*high;
        for (int k = 0; k < 4; ++k)
            if (from < hi[k] && lo[k] < to && e[k] <= limit)
            {
                if (e[k] == limit)
                    return limit;
                best = std::max(best, e[k]);
            }
    }
    return best;
#endif
}
} // namespace GlyphPackingDetail

using namespace GlyphPackingDetail;

void PlacedGlyphRects::clear()
{
    m_Groups.clear();
    m_Count = 0;
}

void PlacedGlyphRects::push_back(const GlyphRect& rect)
{
    if (m_Count % 4 == 0)
    {
        // A new group, filled with entries that meet no test: left and top past every coordinate,
        // right and bottom before every one.
        EdgeGroup empty;
        std::fill_n(empty.left, 4, INT_MAX);
        std::fill_n(empty.top, 4, INT_MAX);
        std::fill_n(empty.right, 4, INT_MIN);
        std::fill_n(empty.bottom, 4, INT_MIN);
        m_Groups.push_back(empty);
    }
    EdgeGroup& g = m_Groups.back();
    const size_t k = m_Count % 4;
    g.left[k] = rect.x;
    g.top[k] = rect.y;
    g.right[k] = rect.x + rect.width;
    g.bottom[k] = rect.y + rect.height;
    ++m_Count;
}

bool PlacedGlyphRects::Overlaps(const GlyphRect& rect) const
{
    const int right = rect.x + rect.width, bottom = rect.y + rect.height;
    // Newest first: the packer's candidate points lie next to the latest rectangles.
#if defined(__SSE2__)
    const __m128i x = _mm_set1_epi32(rect.x), y = _mm_set1_epi32(rect.y);
    const __m128i r = _mm_set1_epi32(right), b = _mm_set1_epi32(bottom);
    for (auto g = m_Groups.rbegin(); g != m_Groups.rend(); ++g)
    {
        const __m128i across = _mm_and_si128(_mm_cmplt_epi32(x, Load(g->right)), _mm_cmplt_epi32(Load(g->left), r));
        const __m128i down = _mm_and_si128(_mm_cmplt_epi32(y, Load(g->bottom)), _mm_cmplt_epi32(Load(g->top), b));
        if (_mm_movemask_epi8(_mm_and_si128(across, down)) != 0)
            return true;
    }
    return false;
#else
    for (auto g = m_Groups.rbegin(); g != m_Groups.rend(); ++g)
        for (int k = 0; k < 4; ++k)
            if (rect.x < g->right[k] && g->left[k] < right && rect.y < g->bottom[k] && g->top[k] < bottom)
                return true;
    return false;
#endif
}

int PlacedGlyphRects::NearestEdgeLeftOf(const GlyphRect& rect, int floor) const
{
    return NearestEdgeBefore(m_Groups, &EdgeGroup::right, &EdgeGroup::top, &EdgeGroup::bottom, rect.y,
                             rect.y + rect.height, rect.x, floor);
}

int PlacedGlyphRects::NearestEdgeAbove(const GlyphRect& rect, int floor) const
{
    return NearestEdgeBefore(m_Groups, &EdgeGroup::bottom, &EdgeGroup::left, &EdgeGroup::right, rect.x,
                             rect.x + rect.width, rect.y, floor);
}
