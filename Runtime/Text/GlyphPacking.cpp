#include "Runtime/Text/GlyphPacking.h"

#include <algorithm>
#include <climits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace GlyphPackingDetail
{
#if defined(__SSE2__)
inline __m128i Load(const int* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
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

// The largest edge[i] not beyond limit among the entries whose span [low[i], high[i]) meets
// [from, to); floor when none is larger. count is a whole number of groups of four.
int NearestEdgeBefore(const int* edge, const int* low, const int* high, size_t count, int from, int to, int limit,
                      int floor)
{
#if defined(__SSE2__)
    const __m128i vFrom = _mm_set1_epi32(from), vTo = _mm_set1_epi32(to), vLimit = _mm_set1_epi32(limit);
    const __m128i vFloor = _mm_set1_epi32(floor);
    __m128i best = vFloor;
    for (size_t i = 0; i < count; i += 4)
    {
        const __m128i e = Load(edge + i);
        const __m128i meets = _mm_and_si128(_mm_cmplt_epi32(vFrom, Load(high + i)), _mm_cmplt_epi32(Load(low + i), vTo));
        const __m128i before = _mm_andnot_si128(_mm_cmpgt_epi32(e, vLimit), meets);
        best = Max(best, Select(before, e, vFloor));
    }
    best = Max(best, _mm_shuffle_epi32(best, _MM_SHUFFLE(1, 0, 3, 2)));
    best = Max(best, _mm_shuffle_epi32(best, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(best);
#else
    int best = floor;
    for (size_t i = 0; i < count; ++i)
        if (from < high[i] && low[i] < to && edge[i] <= limit)
            best = std::max(best, edge[i]);
    return best;
#endif
}
} // namespace GlyphPackingDetail

using namespace GlyphPackingDetail;

void PlacedGlyphRects::clear()
{
    m_Left.clear();
    m_Top.clear();
    m_Right.clear();
    m_Bottom.clear();
    m_Count = 0;
}

void PlacedGlyphRects::push_back(const GlyphRect& rect)
{
    if (m_Count == m_Left.size())
    {
        // A new group, filled with entries that meet no test: left and top past every coordinate,
        // right and bottom before every one.
        m_Left.resize(m_Count + 4, INT_MAX);
        m_Top.resize(m_Count + 4, INT_MAX);
        m_Right.resize(m_Count + 4, INT_MIN);
        m_Bottom.resize(m_Count + 4, INT_MIN);
    }
    m_Left[m_Count] = rect.x;
    m_Top[m_Count] = rect.y;
    m_Right[m_Count] = rect.x + rect.width;
    m_Bottom[m_Count] = rect.y + rect.height;
    ++m_Count;
}

bool PlacedGlyphRects::Overlaps(const GlyphRect& rect) const
{
    const int right = rect.x + rect.width, bottom = rect.y + rect.height;
    // Newest first: the packer's candidate points lie next to the latest rectangles.
#if defined(__SSE2__)
    const __m128i x = _mm_set1_epi32(rect.x), y = _mm_set1_epi32(rect.y);
    const __m128i r = _mm_set1_epi32(right), b = _mm_set1_epi32(bottom);
    for (size_t i = m_Left.size(); i > 0;)
    {
        i -= 4;
        const __m128i across = _mm_and_si128(_mm_cmplt_epi32(x, Load(&m_Right[i])), _mm_cmplt_epi32(Load(&m_Left[i]), r));
        const __m128i down = _mm_and_si128(_mm_cmplt_epi32(y, Load(&m_Bottom[i])), _mm_cmplt_epi32(Load(&m_Top[i]), b));
        if (_mm_movemask_epi8(_mm_and_si128(across, down)) != 0)
            return true;
    }
    return false;
#else
    for (size_t i = m_Count; i-- > 0;)
        if (rect.x < m_Right[i] && m_Left[i] < right && rect.y < m_Bottom[i] && m_Top[i] < bottom)
            return true;
    return false;
#endif
}

int PlacedGlyphRects::NearestEdgeLeftOf(const GlyphRect& rect, int floor) const
{
    return NearestEdgeBefore(m_Right.data(), m_Top.data(), m_Bottom.data(), m_Left.size(), rect.y,
                             rect.y + rect.height, rect.x, floor);
}

int PlacedGlyphRects::NearestEdgeAbove(const GlyphRect& rect, int floor) const
{
    return NearestEdgeBefore(m_Bottom.data(), m_Left.data(), m_Right.data(), m_Left.size(), rect.x,
                             rect.x + rect.width, rect.y, floor);
}
