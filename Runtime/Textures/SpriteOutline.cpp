#include "Runtime/Textures/SpriteOutline.h"

#include "Platform/Tess2/Tesselator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <queue>
#include <utility>

void BitGrid::Resize(int width, int height)
{
    m_Width = std::max(width, 0);
    m_Height = std::max(height, 0);
    m_Bits.assign((size_t(m_Width) * size_t(m_Height) + 31) / 32, 0u);
}

void BitGrid::Set(int x, int y)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    const size_t i = size_t(x) + size_t(y) * size_t(m_Width);
    m_Bits[i >> 5] |= 1u << (i & 31);
}

void BitGrid::Toggle(int x, int y)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    const size_t i = size_t(x) + size_t(y) * size_t(m_Width);
    m_Bits[i >> 5] ^= 1u << (i & 31);
}

void BitGrid::Clear(int x, int y)
{
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
        return;
    const size_t i = size_t(x) + size_t(y) * size_t(m_Width);
    m_Bits[i >> 5] &= ~(1u << (i & 31));
}

bool BitGrid::FindFirstSet(int& x, int& y, size_t* fromWord) const
{
    for (size_t w = fromWord ? *fromWord : 0; w < m_Bits.size(); ++w)
        if (m_Bits[w])
        {
            if (fromWord)
                *fromWord = w;
            const size_t i = w * 32 + size_t(__builtin_ctz(m_Bits[w]));
            x = int(i % size_t(m_Width));
            y = int(i / size_t(m_Width));
            return true;
        }
    return false;
}

namespace sprite_outline
{
struct Corner
{
    int x, y;
    bool operator==(const Corner& o) const { return x == o.x && y == o.y; }
};

constexpr int kStepX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr int kStepY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

int DirectionOf(int dx, int dy)
{
    for (int d = 0; d < 8; ++d)
        if (kStepX[d] == dx && kStepY[d] == dy)
            return d;
    return 0;
}

// City-block distance of every pixel to the nearest solid one, in two passes.
void ManhattanDistanceTransform(const std::vector<uint8_t>& solid, int width, int height, std::vector<int>& distance)
{
    distance.resize(size_t(width) * size_t(height));
    for (size_t i = 0; i < distance.size(); ++i)
        distance[i] = solid[i] ? 0 : width + height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            int& d = distance[size_t(y) * width + x];
            if (y > 0)
                d = std::min(d, distance[size_t(y - 1) * width + x] + 1);
            if (x > 0)
                d = std::min(d, distance[size_t(y) * width + x - 1] + 1);
        }
    for (int y = height - 1; y >= 0; --y)
        for (int x = width - 1; x >= 0; --x)
        {
            int& d = distance[size_t(y) * width + x];
            if (y < height - 1)
                d = std::min(d, distance[size_t(y + 1) * width + x] + 1);
            if (x < width - 1)
                d = std::min(d, distance[size_t(y) * width + x + 1] + 1);
        }
}

struct Contour
{
    std::vector<Corner> points;
    float signedArea = 0.0f;
    int kind = '+';
};

// The neighbour after the previous point, turning from it through the eight directions; false
// when no neighbour is set.
bool MooreNextPoint(const BitGrid& grid, const Corner& previous, const Corner& current, Corner& next)
{
    const int d = DirectionOf(previous.x - current.x, previous.y - current.y);
    for (int k = 1; k <= 8; ++k)
    {
        const int dir = (d + k) & 7;
        const Corner n{current.x + kStepX[dir], current.y + kStepY[dir]};
        if (grid.Get(n.x, n.y))
        {
            next = n;
            return true;
        }
    }
    return false;
}

// Neighbour following on the remaining grid from its first set corner, with the signed area.
void MooreTrace(const BitGrid& grid, Corner start, Contour& contour)
{
    contour.points.clear();
    double area = 0.0;
    Corner previous{start.x - 1, start.y};
    Corner current = start;
    // A closed walk visits each corner at most a few times; the bound only guards the loop.
    const size_t limit = 8 * (size_t(grid.GetWidth()) * size_t(grid.GetHeight()) + 1);
    for (size_t steps = 0; steps < limit; ++steps)
    {
        Corner next{0, 0};
        const bool found = MooreNextPoint(grid, previous, current, next);
        contour.points.push_back(current);
        if (!found)
            break;
        area += (double(current.x) * next.y - double(current.y) * next.x) / 2.0;
        if (next == start)
            break;
        previous = current;
        current = next;
    }
    contour.signedArea = float(area);
}

void ToggleSpan(BitGrid& grid, int y, int a, int b)
{
    for (int x = std::min(a, b); x < std::max(a, b); ++x)
        grid.Toggle(x, y);
}

// Flips the corners inside the contour, row by row against the first point's column, then
// clears the contour itself.
void FlipContourInterior(BitGrid& grid, const std::vector<Corner>& points)
{
    const size_t n = points.size();
    if (n == 0)
        return;
    const int x0 = points[0].x;
    size_t i = 0;
    int previousRow = points[n - 1].y;
    while (i < n)
    {
        const int y = points[i].y;
        size_t end = i + 1;
        while (end < n && points[end].y == y)
            ++end;
        int anchor = points[i].x;
        if (end - i > 1)
        {
            const int step = points[i + 1].x - points[i].x;
            if ((step > 0 && previousRow < y) || (step < 0 && previousRow > y))
                anchor = points[i + 1].x;
        }
        const int nextRow = end < n ? points[end].y : points[0].y;
        ToggleSpan(grid, y, x0, anchor);
        if (previousRow == nextRow)
            ToggleSpan(grid, y, x0, anchor);
        previousRow = y;
        i = end;
    }
    for (const Corner& c : points)
        grid.Clear(c.x, c.y);
}

// The next contour of area 4 or more; false when the remaining grid is empty.
// Tracing and flipping only change corners at or after the start corner (a contour and its
// interior lie below it or to its right on its row), so the search resumes where it stopped.
bool TraceNextContour(SpriteOutline& outline, Contour& contour, size_t& searchWord)
{
    for (;;)
    {
        int sx, sy;
        if (!outline.remaining.FindFirstSet(sx, sy, &searchWord))
            return false;
        contour.kind = outline.solid.Get(sx, sy) ? '+' : '-';
        MooreTrace(outline.remaining, Corner{sx, sy}, contour);
        FlipContourInterior(outline.remaining, contour.points);
        // The start corner is always cleared, so the search moves on.
        outline.remaining.Clear(sx, sy);
        if (std::fabs(contour.signedArea) < 4.0f)
            continue;
        if ((contour.kind == '+' && contour.signedArea < 0.0f) || (contour.kind == '-' && contour.signedArea > 0.0f))
            std::reverse(contour.points.begin(), contour.points.end());
        contour.signedArea = std::fabs(contour.signedArea);
        return true;
    }
}

float CrossOf(const Corner& s, const Corner& e, const Corner& p)
{
    return std::fabs(float(e.x - s.x) * float(p.y - s.y) - float(e.y - s.y) * float(p.x - s.x));
}

// Keeps the end of each segment, splitting at the point farthest off the chord while one lies
// more than half a pixel off; an explicit work stack keeps deep splits off the call stack.
void SplitSegmentByCross(const std::vector<Corner>& points, size_t start, size_t end, std::vector<Corner>& kept,
                         std::vector<std::pair<size_t, size_t>>& work)
{
    const size_t n = points.size();
    work.clear();
    work.emplace_back(start, end);
    while (!work.empty())
    {
        const std::pair<size_t, size_t> segment = work.back();
        work.pop_back();
        const Corner& s = points[segment.first % n];
        const Corner& e = points[segment.second % n];
        const float limit = 0.5f * float(std::max(std::abs(e.x - s.x), std::abs(e.y - s.y)));
        float best = -1.0f;
        size_t bestIndex = 0;
        for (size_t i = segment.first + 1; i < segment.second; ++i)
        {
            const float c = CrossOf(s, e, points[i % n]);
            if (c > best)
            {
                best = c;
                bestIndex = i;
            }
        }
        if (best > limit)
        {
            work.emplace_back(bestIndex, segment.second);
            work.emplace_back(segment.first, bestIndex);
        }
        else
            kept.push_back(e);
    }
}

void StraightenContour(std::vector<Corner>& points)
{
    const size_t n = points.size();
    if (n < 3)
        return;
    std::vector<size_t> breaks;
    breaks.push_back(0);
    bool runStarted = false;
    int runDirection = 0;
    uint8_t seen = 0; // directions of the run, as bits
    int distinct = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const Corner& a = points[i];
        const Corner& b = points[(i + 1) % n];
        const int d = DirectionOf(b.x - a.x, b.y - a.y);
        if (!runStarted)
        {
            runStarted = true;
            runDirection = d;
            seen = uint8_t(1u << d);
            distinct = 1;
            continue;
        }
        const bool near = d == runDirection || d == ((runDirection + 1) & 7) || d == ((runDirection + 7) & 7);
        const bool newDirection = !(seen & (1u << d));
        if (!near || (newDirection && distinct + 1 >= 3))
        {
            if (i != 0)
                breaks.push_back(i);
            // This step starts the next run.
            runDirection = d;
            seen = uint8_t(1u << d);
            distinct = 1;
            continue;
        }
        if (newDirection)
        {
            seen |= uint8_t(1u << d);
            ++distinct;
        }
    }
    std::vector<Corner> kept;
    std::vector<std::pair<size_t, size_t>> work;
    for (size_t j = 0; j < breaks.size(); ++j)
    {
        const size_t s = breaks[j];
        const size_t e = j + 1 < breaks.size() ? breaks[j + 1] : breaks[0] + n;
        SplitSegmentByCross(points, s, e, kept, work);
    }
    points.swap(kept);
}

void NormalizeOrZero(float& x, float& y)
{
    const float length = std::sqrt(x * x + y * y);
    if (length > 0.00001f)
    {
        x /= length;
        y /= length;
    }
    else
        x = y = 0.0f;
}

void ComputeVertexNormal(std::vector<OutlinePoint>& points, size_t i)
{
    const size_t n = points.size();
    const OutlinePoint& p = points[(i + n - 1) % n];
    OutlinePoint& c = points[i];
    const OutlinePoint& q = points[(i + 1) % n];
    float ax = c.y - p.y, ay = -(c.x - p.x);
    NormalizeOrZero(ax, ay);
    float bx = q.y - c.y, by = -(q.x - c.x);
    NormalizeOrZero(bx, by);
    float nx = ax + bx, ny = ay + by;
    NormalizeOrZero(nx, ny);
    c.nx = nx;
    c.ny = ny;
}

void ComputeVertexSide(std::vector<OutlinePoint>& points, size_t i)
{
    const size_t n = points.size();
    const OutlinePoint& p = points[(i + n - 1) % n];
    OutlinePoint& c = points[i];
    const OutlinePoint& q = points[(i + 1) % n];
    const float s = (q.x - p.x) * (c.y - p.y) + (p.y - q.y) * (c.x - p.x);
    if (s > 0.0f)
        c.side = 1;
    else if (s == 0.0f)
    {
        const float t = (p.y - q.y) != 0.0f ? (p.y - q.y) : (q.x - p.x);
        c.side = t < 0.0f ? 1 : -1;
    }
    else
        c.side = -1;
}

void ComputePathBounds(OutlinePath& path)
{
    if (path.points.empty())
    {
        path.minX = float(path.width);
        path.minY = float(path.height);
        path.maxX = path.maxY = 0.0f;
        return;
    }
    float minX = path.points[0].x, maxX = minX, minY = path.points[0].y, maxY = minY;
    for (const OutlinePoint& p : path.points)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    auto clamp = [](float v, float hi) { return std::min(std::max(v, 0.0f), hi); };
    path.minX = clamp(minX, float(path.width));
    path.maxX = clamp(maxX, float(path.width));
    path.minY = clamp(minY, float(path.height));
    path.maxY = clamp(maxY, float(path.height));
}

void MakeOutlinePath(OutlinePath& path, Contour& contour, int width, int height, float offset)
{
    StraightenContour(contour.points);
    path.width = width;
    path.height = height;
    path.kind = contour.kind;
    path.area = contour.signedArea;
    path.points.resize(contour.points.size());
    for (size_t i = 0; i < contour.points.size(); ++i)
        path.points[i] = OutlinePoint{float(contour.points[i].x), float(contour.points[i].y), 0.0f, 0.0f, 1, 0.0f, -1.0f, 0.0f};
    for (size_t i = 0; i < path.points.size(); ++i)
        ComputeVertexNormal(path.points, i);
    for (OutlinePoint& p : path.points)
    {
        p.x += offset * p.nx;
        p.y += offset * p.ny;
    }
    ComputePathBounds(path);
    path.savedPoints = path.points;
}

bool WithinUlps(float a, float b, int ulps)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    if (ia < 0)
        ia = int32_t(0x80000000u - uint32_t(ia));
    if (ib < 0)
        ib = int32_t(0x80000000u - uint32_t(ib));
    return std::abs(int64_t(ia) - int64_t(ib)) <= ulps;
}

void ComputeRemovalCostPush(std::vector<OutlinePoint>& points, size_t i)
{
    const size_t n = points.size();
    const OutlinePoint& pp = points[(i + n - 2) % n];
    const OutlinePoint& p = points[(i + n - 1) % n];
    OutlinePoint& c = points[i];
    const OutlinePoint& q = points[(i + 1) % n];
    const OutlinePoint& qq = points[(i + 2) % n];
    c.cost = -1.0f;
    c.push = 0.0f;
    const float ax = p.nx, ay = p.ny, bx = q.nx, by = q.ny;
    const float dot = ax * bx + ay * by;
    if (dot < 0.0f || WithinUlps(dot, 0.0f, 10) || WithinUlps(dot, 1.0f, 10))
        return;
    const float A = ay * bx - ax * by;
    const float B = ay * (p.x - q.x) - ax * (p.y - q.y) + (bx - ax) * (c.y - p.y) - (by - ay) * (c.x - p.x);
    const float Cc = (p.x - q.x) * (c.y - p.y) - (p.y - q.y) * (c.x - p.x);
    float t;
    if (std::fabs(A) < 0.00001f)
    {
        if (std::fabs(B) <= 0.00001f)
            return;
        t = Cc / B;
    }
    else
    {
        const float D = B * B - 4.0f * A * Cc;
        if (D < 0.0f)
            return;
        const float root = std::sqrt(D);
        const float r1 = (B + root) / (2.0f * A), r2 = (B - root) / (2.0f * A);
        t = (r1 > 0.0f && r2 > 0.0f) ? std::min(r1, r2) : std::max(r1, r2);
    }
    if (t < 0.0f)
        return;
    const float p2x = p.x + t * ax, p2y = p.y + t * ay;
    const float q2x = q.x + t * bx, q2y = q.y + t * by;
    const float t1 = (c.x - p2x) * (p.y - p2y) - (p2x - p.x) * (p2y - c.y);
    const float t2 = (p2x - pp.x) * (p.y - pp.y) - (pp.x - p.x) * (pp.y - p2y);
    const float t3 = (q.y - c.y) * (q2x - c.x) - (c.x - q.x) * (c.y - q2y);
    const float t4 = (q.y - q2y) * (qq.x - q2x) - (q2x - q.x) * (q2y - qq.y);
    c.cost = t1 + t2 + t3 + t4;
    c.push = t;
}

void ComputeCost(std::vector<OutlinePoint>& points, size_t i)
{
    const size_t n = points.size();
    OutlinePoint& c = points[i];
    if (c.side == 1)
    {
        const OutlinePoint& p = points[(i + n - 1) % n];
        const OutlinePoint& q = points[(i + 1) % n];
        float cost = (q.x - p.x) * (c.y - p.y) - (p.x - c.x) * (p.y - q.y);
        c.cost = cost < 0.0f ? -1.0f : cost;
        c.push = 0.0f;
    }
    else
        ComputeRemovalCostPush(points, i);
}

bool RemoveCheapestVertex(OutlinePath& path)
{
    std::vector<OutlinePoint>& pts = path.points;
    const size_t n = pts.size();
    if (n < 5)
        return false;
    for (size_t attempt = 0; attempt < n; ++attempt)
    {
        size_t best = n;
        float bestValue = 0.0f;
        for (size_t i = 0; i < n; ++i)
            if (pts[i].cost >= 0.0f && (best == n || pts[i].cost + pts[i].error < bestValue))
            {
                best = i;
                bestValue = pts[i].cost + pts[i].error;
            }
        if (best == n)
            return false;
        const size_t i = best;
        const size_t ip = (i + n - 1) % n, in = (i + 1) % n, ipp = (i + n - 2) % n, inn = (i + 2) % n;
        OutlinePoint& c = pts[i];
        bool crosses;
        float p2x = pts[ip].x, p2y = pts[ip].y, q2x = pts[in].x, q2y = pts[in].y;
        if (c.side == -1)
        {
            p2x += c.push * pts[ip].nx;
            p2y += c.push * pts[ip].ny;
            q2x += c.push * pts[in].nx;
            q2y += c.push * pts[in].ny;
            crosses = SegmentIntersectsPath(pts, pts[ipp].x, pts[ipp].y, p2x, p2y) ||
                      SegmentIntersectsPath(pts, p2x, p2y, q2x, q2y) ||
                      SegmentIntersectsPath(pts, q2x, q2y, pts[inn].x, pts[inn].y);
        }
        else
            crosses = SegmentIntersectsPath(pts, pts[ip].x, pts[ip].y, pts[in].x, pts[in].y);
        if (crosses)
        {
            c.cost = -1.0f;
            continue;
        }
        pts[ip].error += c.cost;
        pts[in].error += c.cost;
        if (c.side == -1)
        {
            pts[ip].x = p2x;
            pts[ip].y = p2y;
            pts[in].x = q2x;
            pts[in].y = q2y;
            path.dirty.insert(path.dirty.end(), {int(ipp), int(ip), int(in), int(inn)});
        }
        else
            path.dirty.insert(path.dirty.end(), {int(ip), int(in)});
        pts.erase(pts.begin() + ptrdiff_t(i));
        for (int& d : path.dirty)
            if (d > int(i))
                --d;
        return true;
    }
    return false;
}

float DistanceToSegment(const OutlinePoint& p, const OutlinePoint& a, const OutlinePoint& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    float t = length2 > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0f;
    t = std::min(std::max(t, 0.0f), 1.0f);
    const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

// Farthest-point refinement: the two most distant points, then the farthest point off the
// largest span's chord, for as long as the budget lasts.
void RefineByFarthestPoints(OutlinePath& path, int target)
{
    std::vector<OutlinePoint>& pts = path.points;
    const size_t n = pts.size();
    auto dist2 = [&](size_t a, size_t b) {
        const float dx = pts[a].x - pts[b].x, dy = pts[a].y - pts[b].y;
        return dx * dx + dy * dy;
    };
    size_t h = 0, l = 0;
    for (size_t i = 0; i < n; ++i)
        if (dist2(i, 0) >= dist2(h, 0))
            h = i;
    for (size_t i = 0; i < n; ++i)
        if (dist2(i, h) >= dist2(l, h))
            l = i;
    std::vector<char> keep(n, 0);
    keep[h] = keep[l] = 1;
    struct Span
    {
        size_t inner; // points strictly between the ends
        size_t start, end; // end may pass n (cyclic)
        size_t farthest;
        bool operator<(const Span& o) const { return inner < o.inner || (inner == o.inner && start > o.start); }
    };
    auto makeSpan = [&](size_t s, size_t e, Span& span) {
        if (e <= s + 1)
            return false;
        span.start = s;
        span.end = e;
        span.inner = e - s - 1;
        float best = -1.0f;
        for (size_t i = s + 1; i < e; ++i)
        {
            const float d = DistanceToSegment(pts[i % n], pts[s % n], pts[e % n]);
            if (d >= best)
            {
                best = d;
                span.farthest = i;
            }
        }
        return true;
    };
    std::priority_queue<Span> heap;
    const size_t lo = std::min(h, l), hi = std::max(h, l);
    Span span;
    if (lo != hi)
    {
        if (makeSpan(lo, hi, span))
            heap.push(span);
        if (makeSpan(hi, lo + n, span))
            heap.push(span);
    }
    int budget = target < 5 ? 2 : target - 2;
    while (budget > 0 && !heap.empty())
    {
        const Span top = heap.top();
        heap.pop();
        keep[top.farthest % n] = 1;
        --budget;
        if (makeSpan(top.start, top.farthest, span))
            heap.push(span);
        if (makeSpan(top.farthest, top.end, span))
            heap.push(span);
    }
    std::vector<OutlinePoint> kept;
    for (size_t i = 0; i < n; ++i)
        if (keep[i])
            kept.push_back(pts[i]);
    pts.swap(kept);
}

// Sutherland-Hodgman against one bound.
template<class Inside, class Cross>
void ClipAgainst(std::vector<OutlinePoint>& points, Inside inside, Cross cross)
{
    if (points.empty())
        return;
    std::vector<OutlinePoint> out;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i)
    {
        const OutlinePoint& c = points[i];
        const OutlinePoint& d = points[(i + 1) % n];
        const bool ci = inside(c), di = inside(d);
        if (ci && di)
            out.push_back(d);
        else if (ci && !di)
            out.push_back(cross(c, d));
        else if (!ci && di)
        {
            out.push_back(cross(c, d));
            out.push_back(d);
        }
    }
    points.swap(out);
}

OutlinePoint WithPosition(const OutlinePoint& from, double x, double y)
{
    OutlinePoint p = from;
    p.x = float(x);
    p.y = float(y);
    return p;
}

void ClipPathToBounds(OutlinePath& path)
{
    const double minX = path.minX, maxX = path.maxX, minY = path.minY, maxY = path.maxY;
    auto atX = [](double X) {
        return [X](const OutlinePoint& c, const OutlinePoint& d) {
            const double slope = double(d.y - c.y) / double(d.x - c.x);
            return WithPosition(c, X, double(c.y) + (X - double(c.x)) * slope);
        };
    };
    auto atY = [](double Y) {
        return [Y](const OutlinePoint& c, const OutlinePoint& d) {
            if (d.x == c.x)
                return WithPosition(c, c.x, Y);
            const double slope = double(d.y - c.y) / double(d.x - c.x);
            return WithPosition(c, double(c.x) + (Y - double(c.y)) / slope, Y);
        };
    };
    ClipAgainst(path.points, [minX](const OutlinePoint& p) { return p.x >= minX; }, atX(minX));
    ClipAgainst(path.points, [maxX](const OutlinePoint& p) { return p.x <= maxX; }, atX(maxX));
    ClipAgainst(path.points, [minY](const OutlinePoint& p) { return p.y >= minY; }, atY(minY));
    ClipAgainst(path.points, [maxY](const OutlinePoint& p) { return p.y <= maxY; }, atY(maxY));
}

void SimplifyOutlinePath(OutlinePath& path, float detail, int mode)
{
    path.points = path.savedPoints;
    const size_t n = path.points.size();
    const float t = std::min(std::max(detail, 0.0f), 1.0f);
    int target = int(float(n) * (1.0f - t));
    if (n < 5)
        return;
    if (mode == 1)
    {
        target = std::max(target, 5);
        path.dirty.clear();
        for (size_t i = 0; i < n; ++i)
            path.dirty.push_back(int(i));
        for (;;)
        {
            const size_t count = path.points.size();
            for (int i : path.dirty)
                if (i >= 0 && size_t(i) < count)
                {
                    ComputeVertexNormal(path.points, size_t(i));
                    ComputeVertexSide(path.points, size_t(i));
                }
            for (int i : path.dirty)
                if (i >= 0 && size_t(i) < count)
                    ComputeCost(path.points, size_t(i));
            path.dirty.clear();
            if (!RemoveCheapestVertex(path) || !(count > size_t(target)))
                break;
        }
        path.dirty.clear();
        if (path.kind == '+')
            ClipPathToBounds(path);
    }
    else
        RefineByFarthestPoints(path, target);
}

float AutoOutlineDetail(const std::vector<OutlinePath>& paths, float total)
{
    float v = 0.0f;
    for (const OutlinePath& p : paths)
        v += p.kind == '+' ? float(p.points.size()) - 2.0f : 2.0f;
    if (v == 0.0f)
        return 1.0f;
    float detail = 1.0f - 0.00040690103f * total / v;
    return std::min(std::max(detail, 0.0f), 1.0f);
}

bool OnSegment(const OutlinePoint& p, const OutlinePoint& a, const OutlinePoint& b)
{
    return DistanceToSegment(p, a, b) <= 0.0001f;
}
} // namespace sprite_outline

bool SegmentIntersectsPath(const std::vector<OutlinePoint>& points, float ax, float ay, float bx, float by)
{
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i)
    {
        const OutlinePoint& p = points[i];
        const OutlinePoint& q = points[(i + 1) % n];
        const bool shared = (p.x == ax && p.y == ay) || (p.x == bx && p.y == by) || (q.x == ax && q.y == ay) ||
                            (q.x == bx && q.y == by);
        if (shared)
            continue;
        const double den = double(bx - ax) * double(q.y - p.y) - double(by - ay) * double(q.x - p.x);
        if (std::fabs(den) < 0.00001)
            continue;
        const double u = (double(ay - p.y) * double(q.x - p.x) - double(ax - p.x) * double(q.y - p.y)) / den;
        const double v = (double(bx - ax) * double(ay - p.y) - double(by - ay) * double(ax - p.x)) / den;
        if (u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0)
            return true;
    }
    return false;
}

void BuildOutlineMask(SpriteOutline& outline, const uint8_t* pixels, int width, int height, uint8_t alphaTolerance,
                      int extrude)
{
    using namespace sprite_outline;
    width = std::max(width, 0);
    height = std::max(height, 0);
    std::vector<uint8_t> solid(size_t(width) * size_t(height));
    bool any = false;
    for (size_t i = 0; i < solid.size(); ++i)
    {
        solid[i] = pixels[4 * i + 3] > alphaTolerance;
        any |= solid[i] != 0;
    }
    // Nothing to grow from: an image without solid pixels stays empty whatever the extrusion.
    if (extrude != 0 && any)
    {
        std::vector<int> distance;
        ManhattanDistanceTransform(solid, width, height, distance);
        for (size_t i = 0; i < solid.size(); ++i)
            solid[i] = distance[i] <= extrude;
    }
    outline.solid.Resize(width + 1, height + 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (solid[size_t(y) * width + x])
            {
                outline.solid.Set(x, y);
                outline.solid.Set(x + 1, y);
                outline.solid.Set(x, y + 1);
                outline.solid.Set(x + 1, y + 1);
            }
    outline.remaining = outline.solid;
}

void GenerateSpriteOutline(SpriteOutline& outline, const uint8_t* pixels, int width, int height, float detail,
                           uint8_t alphaTolerance, bool keepHoles, int extrude, float offset, int mode)
{
    using namespace sprite_outline;
    outline.paths.clear();
    BuildOutlineMask(outline, pixels, width, height, alphaTolerance, extrude);
    Contour contour;
    float total = 0.0f;
    size_t searchWord = 0;
    while (TraceNextContour(outline, contour, searchWord))
    {
        if (contour.kind == '-')
        {
            if (!keepHoles)
                continue;
            if (detail < 0.0f && contour.signedArea < float(width) * float(height) * 0.25f)
                continue;
        }
        total += contour.kind == '+' ? contour.signedArea : -contour.signedArea;
        outline.paths.emplace_back();
        MakeOutlinePath(outline.paths.back(), contour, width, height, offset);
    }
    if (detail < 0.0f)
        detail = AutoOutlineDetail(outline.paths, total);
    for (OutlinePath& path : outline.paths)
    {
        SimplifyOutlinePath(path, detail, mode);
        for (OutlinePoint& p : path.points)
        {
            p.x = std::floor(p.x + 0.5f);
            p.y = std::floor(p.y + 0.5f);
        }
    }
}

void RemoveCollinearPoints(std::vector<OutlinePoint>& points)
{
    using namespace sprite_outline;
    size_t i = 0;
    while (i + 2 < points.size())
    {
        if (OnSegment(points[i + 1], points[i], points[i + 2]))
            points.erase(points.begin() + ptrdiff_t(i + 1));
        else
            ++i;
    }
    if (points.size() >= 3)
    {
        if (OnSegment(points[0], points.back(), points[1]))
            points.erase(points.begin());
        if (points.size() >= 3 && OnSegment(points.back(), points[points.size() - 2], points[0]))
            points.pop_back();
    }
}

void CopyOutlinePath(OutlinePath& out, const std::vector<OutlinePath>& paths, int index)
{
    if (index < 0 || size_t(index) >= paths.size())
        return;
    out = paths[size_t(index)];
    RemoveCollinearPoints(out.points);
}

bool OutlineBounds(const std::vector<OutlinePath>& paths, Rectf& rect)
{
    if (paths.empty())
        return false;
    float minX = paths[0].minX, minY = paths[0].minY, maxX = paths[0].maxX, maxY = paths[0].maxY;
    for (const OutlinePath& p : paths)
    {
        minX = std::min(minX, p.minX);
        minY = std::min(minY, p.minY);
        maxX = std::max(maxX, p.maxX);
        maxY = std::max(maxY, p.maxY);
    }
    rect = Rectf(minX, minY, maxX - minX, maxY - minY);
    return true;
}

void TriangulateOutline(const std::vector<OutlinePath>& paths, std::vector<OutlineVertex>& vertices,
                        std::vector<int32_t>& indices)
{
    vertices.clear();
    indices.clear();
    TESStesselator* tess = tessNewTess(nullptr);
    if (!tess)
        return;
    std::vector<float> coords;
    std::vector<OutlinePoint> points;
    for (const OutlinePath& path : paths)
    {
        points = path.points;
        RemoveCollinearPoints(points);
        if (points.empty())
            continue;
        coords.clear();
        for (const OutlinePoint& p : points)
        {
            coords.push_back(p.x);
            coords.push_back(p.y);
        }
        tessAddContour(tess, 2, coords.data(), int(2 * sizeof(float)), int(points.size()));
    }
    if (tessTesselate(tess, TESS_WINDING_NONZERO, TESS_POLYGONS, 3, 2, nullptr))
    {
        const TESSreal* v = tessGetVertices(tess);
        const TESSindex* e = tessGetElements(tess);
        const int triangles = tessGetElementCount(tess);
        // Output vertices by x, so a corner finds an earlier vertex within 0.00001 quickly.
        std::multimap<float, int> byX;
        for (int t = 0; t < triangles * 3; ++t)
        {
            const TESSindex k = e[t];
            if (k < 0)
                continue;
            const float x = v[2 * k], y = v[2 * k + 1];
            int found = -1;
            for (auto it = byX.lower_bound(x - 0.00001f); it != byX.end() && it->first <= x + 0.00001f; ++it)
            {
                const OutlineVertex& o = vertices[size_t(it->second)];
                if (std::fabs(o.x - x) <= 0.00001f && std::fabs(o.y - y) <= 0.00001f && (found < 0 || it->second < found))
                    found = it->second;
            }
            if (found < 0)
            {
                found = int(vertices.size());
                vertices.push_back({x, y});
                byX.emplace(x, found);
            }
            indices.push_back(found);
        }
    }
    tessDeleteTess(tess);
    for (OutlineVertex& o : vertices)
    {
        o.x = std::floor(o.x + 0.5f);
        o.y = std::floor(o.y + 0.5f);
    }
}
