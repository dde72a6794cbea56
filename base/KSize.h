// Integer geometry: CKSize (width, height), CKPoint (x, y) and CKRect (left,
// top, right, bottom), all signed 32-bit and operated on member-wise. The
// default constructors give zeros; every owner assigns real values before use.
#pragma once

#include <cstdint>

class CKPoint;
class CKRect;

// A width and a height. Negative values are kept as they are, so a size can also serve as a signed
// offset.
class CKSize {
public:
    int cx = 0;
    int cy = 0;

    CKSize() = default;
    CKSize(int nCX, int nCY) : cx(nCX), cy(nCY) {}
    CKSize(const CKSize&) = default;
    explicit CKSize(const CKPoint& pt);
    // cx from the low 16 bits and cy from the high 16 bits, each signed.
    explicit CKSize(unsigned int dw) : cx(static_cast<int16_t>(dw & 0xFFFF)), cy(static_cast<int16_t>(dw >> 16)) {}
    CKSize& operator=(const CKSize&) = default;

    void SetSize(int nCX, int nCY) {
        cx = nCX;
        cy = nCY;
    }
    bool operator==(const CKSize& o) const { return cx == o.cx && cy == o.cy; }
    bool operator!=(const CKSize& o) const { return !(*this == o); }
    CKSize& operator+=(const CKSize& o) {
        cx += o.cx;
        cy += o.cy;
        return *this;
    }
    CKSize& operator-=(const CKSize& o) {
        cx -= o.cx;
        cy -= o.cy;
        return *this;
    }
    CKSize operator+(const CKSize& o) const { return CKSize(cx + o.cx, cy + o.cy); }
    CKSize operator-(const CKSize& o) const { return CKSize(cx - o.cx, cy - o.cy); }
    CKSize operator-() const { return CKSize(-cx, -cy); }
    // Size plus point gives a point, as CKPoint + CKSize does, so the operand order does not
    // change the type.
    CKPoint operator+(const CKPoint& pt) const;
    CKPoint operator-(const CKPoint& pt) const;
    // The rectangle moved by the size (by minus the size for -).
    CKRect operator+(const CKRect& rc) const;
    CKRect operator-(const CKRect& rc) const;
};

// A position. Adding or subtracting a size gives a point, while the difference of two points is a
// size.
class CKPoint {
public:
    int x = 0;
    int y = 0;

    CKPoint() = default;
    CKPoint(int nX, int nY) : x(nX), y(nY) {}
    CKPoint(const CKPoint&) = default;
    explicit CKPoint(const CKSize& sz) : x(sz.cx), y(sz.cy) {}
    // x from the low 16 bits and y from the high 16 bits, each signed.
    explicit CKPoint(unsigned int dw) : x(static_cast<int16_t>(dw & 0xFFFF)), y(static_cast<int16_t>(dw >> 16)) {}
    CKPoint& operator=(const CKPoint&) = default;

    void SetPoint(int nX, int nY) {
        x = nX;
        y = nY;
    }
    // The other Offset overloads and the compound operators end here, so this is where the
    // coordinates move.
    void Offset(int dx, int dy) {
        x += dx;
        y += dy;
    }
    void Offset(const CKPoint& pt) { Offset(pt.x, pt.y); }
    void Offset(const CKSize& sz) { Offset(sz.cx, sz.cy); }
    bool operator==(const CKPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CKPoint& o) const { return !(*this == o); }
    CKPoint& operator+=(const CKSize& sz) {
        Offset(sz);
        return *this;
    }
    CKPoint& operator-=(const CKSize& sz) {
        Offset(-sz.cx, -sz.cy);
        return *this;
    }
    CKPoint& operator+=(const CKPoint& pt) {
        Offset(pt);
        return *this;
    }
    CKPoint& operator-=(const CKPoint& pt) {
        // The negated parts are computed before x and y change, so p -= p gives (0, 0).
        Offset(-pt.x, -pt.y);
        return *this;
    }
    CKPoint operator+(const CKSize& sz) const { return CKPoint(x + sz.cx, y + sz.cy); }
    CKPoint operator-(const CKSize& sz) const { return CKPoint(x - sz.cx, y - sz.cy); }
    CKSize operator-(const CKPoint& pt) const { return CKSize(x - pt.x, y - pt.y); }
    CKPoint operator+(const CKPoint& pt) const { return CKPoint(x + pt.x, y + pt.y); }
    CKPoint operator-() const { return CKPoint(-x, -y); }
    // The rectangle moved by the point (by minus the point for -).
    CKRect operator+(const CKRect& rc) const;
    CKRect operator-(const CKRect& rc) const;
};

// Four edges stored as given. Constructors and setters do not order them, so left may lie beyond
// right until NormalizeRect() is called, and Width() or Height() is then negative.
class CKRect {
public:
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    CKRect() = default;
    CKRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    CKRect(const CKRect&) = default;
    CKRect(const CKPoint& topLeft, const CKSize& sz)
        : left(topLeft.x), top(topLeft.y), right(topLeft.x + sz.cx), bottom(topLeft.y + sz.cy) {}
    CKRect(const CKPoint& topLeft, const CKPoint& bottomRight)
        : left(topLeft.x), top(topLeft.y), right(bottomRight.x), bottom(bottomRight.y) {}
    CKRect& operator=(const CKRect&) = default;

    // Values, not references, so the arguments may be worked out from this rectangle's own edges,
    // as happens when a result is written over an operand.
    void SetRect(int l, int t, int r, int b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetRect(const CKPoint& topLeft, const CKPoint& bottomRight) {
        SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    }
    void CopyRect(const CKRect& rc) { *this = rc; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }

    // No 1 is added: (0, 0, 10, 10) is 10 wide, though PtInRect() accepts the eleven columns 0 to
    // 10.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // The corners as values; assign them back with SetRect.
    CKPoint TopLeft() const { return CKPoint(left, top); }
    CKPoint BottomRight() const { return CKPoint(right, bottom); }
    // Division truncates toward zero: edges 0 and 5 give 2, edges -5 and 0 give -2. The sum is
    // formed first and must fit in an int.
    CKPoint CenterPoint() const { return CKPoint((left + right) / 2, (top + bottom) / 2); }
    CKSize Size() const { return CKSize(Width(), Height()); }

    // Both extents zero.
    bool IsRectEmpty() const { return left == right && top == bottom; }
    // Narrower than IsRectEmpty(): (5, 5, 5, 5) is empty but not null.
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool EqualRect(const CKRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator==(const CKRect& o) const { return EqualRect(o); }
    bool operator!=(const CKRect& o) const { return !EqualRect(o); }
    // Edges included.
    bool PtInRect(const CKPoint& pt) const { return left <= pt.x && pt.x <= right && top <= pt.y && pt.y <= bottom; }

    // Swaps crossed edges, turning (10, 0, 5, 8) into (5, 0, 10, 8). PtInRect() and the overlap
    // tests need ordered edges; with crossed ones PtInRect() rejects every point.
    void NormalizeRect();
    // Swaps without comparing, unlike NormalizeRect(), so a second call restores the edges.
    void SwapLeftRight() { SwapLeftRight(*this); }
    static void SwapLeftRight(CKRect& rc) {
        const int l = rc.left;
        rc.left = rc.right;
        rc.right = l;
    }

    void OffsetRect(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void OffsetRect(const CKPoint& pt) { OffsetRect(pt.x, pt.y); }
    void OffsetRect(const CKSize& sz) { OffsetRect(sz.cx, sz.cy); }
    void MoveToX(int x) {
        // right moves first, while left still holds the old edge; the other way round the shift
        // would be 0. Edges 10 and 30 moved to 50 become 50 and 70.
        right += x - left;
        left = x;
    }
    void MoveToY(int y) {
        bottom += y - top;
        top = y;
    }
    void MoveToXY(int x, int y) {
        MoveToX(x);
        MoveToY(y);
    }
    void MoveToXY(const CKPoint& pt) { MoveToXY(pt.x, pt.y); }

    // Moves the edges outward (Inflate) or inward (Deflate).
    void InflateRect(int dx, int dy) { InflateRect(dx, dy, dx, dy); }
    // The other inflate and deflate overloads end here. The edges are not kept from crossing when
    // amounts are negative.
    void InflateRect(int l, int t, int r, int b) {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    void InflateRect(const CKSize& sz) { InflateRect(sz.cx, sz.cy); }
    // rc holds four margins here, not an area: each member is the amount for the edge of that
    // name.
    void InflateRect(const CKRect& rc) { InflateRect(rc.left, rc.top, rc.right, rc.bottom); }
    void DeflateRect(int dx, int dy) { DeflateRect(dx, dy, dx, dy); }
    // Taking 6 from each side of (0, 0, 10, 10) gives (6, 6, 4, 4), with crossed edges.
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    void DeflateRect(const CKSize& sz) { DeflateRect(sz.cx, sz.cy); }
    void DeflateRect(const CKRect& rc) { DeflateRect(rc.left, rc.top, rc.right, rc.bottom); }

    CKRect& operator+=(const CKPoint& pt) {
        OffsetRect(pt);
        return *this;
    }
    CKRect& operator+=(const CKSize& sz) {
        OffsetRect(sz);
        return *this;
    }
    // Grows the edges by the margins in rc and is no union: (10, 10, 20, 20) += (1, 2, 3, 4) gives
    // (9, 8, 23, 24).
    CKRect& operator+=(const CKRect& rc) {
        InflateRect(rc);
        return *this;
    }
    CKRect& operator-=(const CKPoint& pt) {
        OffsetRect(-pt.x, -pt.y);
        return *this;
    }
    CKRect& operator-=(const CKSize& sz) {
        OffsetRect(-sz.cx, -sz.cy);
        return *this;
    }
    CKRect& operator-=(const CKRect& rc) {
        DeflateRect(rc);
        return *this;
    }
    // The compound operator runs on a temporary copy, so this rectangle stays unchanged; the
    // operators below work the same way.
    CKRect operator+(const CKPoint& pt) const { return CKRect(*this) += pt; }
    CKRect operator+(const CKSize& sz) const { return CKRect(*this) += sz; }
    CKRect operator+(const CKRect& rc) const { return CKRect(*this) += rc; }
    CKRect operator-(const CKPoint& pt) const { return CKRect(*this) -= pt; }
    CKRect operator-(const CKSize& sz) const { return CKRect(*this) -= sz; }
    CKRect operator-(const CKRect& rc) const { return CKRect(*this) -= rc; }

    // The strict overlap of a and b, true; (0, 0, 0, 0) and false when either
    // is empty or they only touch or lie apart.
    bool IntersectRect(const CKRect& a, const CKRect& b);
    // The smallest rectangle holding both, ignoring an empty one; (0, 0, 0, 0)
    // and false when both are empty.
    bool UnionRect(const CKRect& a, const CKRect& b);
    // a less the side of it that b covers over a's full height or width;
    // (0, 0, 0, 0) and false when b covers a completely; else a unchanged.
    bool SubtractRect(const CKRect& a, const CKRect& b);
    // The flag is dropped, so rectangles that do not overlap show only as (0, 0, 0, 0).
    CKRect operator&(const CKRect& rc) const {
        CKRect r;
        r.IntersectRect(*this, rc);
        return r;
    }
    CKRect& operator&=(const CKRect& rc) {
        // The copy keeps the old edges readable while this object receives the result.
        IntersectRect(CKRect(*this), rc);
        return *this;
    }
    CKRect operator|(const CKRect& rc) const {
        CKRect r;
        r.UnionRect(*this, rc);
        return r;
    }
    // An empty rectangle takes over rc's edges, so a bounding box can be gathered by starting from
    // a default CKRect.
    CKRect& operator|=(const CKRect& rc) {
        UnionRect(CKRect(*this), rc);
        return *this;
    }
};

inline CKSize::CKSize(const CKPoint& pt) : cx(pt.x), cy(pt.y) {}
inline CKPoint CKSize::operator+(const CKPoint& pt) const { return CKPoint(cx + pt.x, cy + pt.y); }
inline CKPoint CKSize::operator-(const CKPoint& pt) const { return CKPoint(cx - pt.x, cy - pt.y); }
inline CKRect CKSize::operator+(const CKRect& rc) const { return rc + *this; }
// The operands trade places, so the rectangle moves back by the size: 5 by 5 minus (10, 10, 20,
// 20) gives (5, 5, 15, 15).
inline CKRect CKSize::operator-(const CKRect& rc) const { return rc - *this; }
inline CKRect CKPoint::operator+(const CKRect& rc) const { return rc + *this; }
inline CKRect CKPoint::operator-(const CKRect& rc) const { return rc - *this; }
