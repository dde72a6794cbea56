// Drawing of the kvsa default report template's charts as inline SVG: pie,
// column, horizontal bar and line charts with one or more series, the
// legend, the unit caption, the value guide (a box with the value under the
// pointer, in the guide's decimals and suffix), the label skip and the
// scroll window of a long line chart (wheel, arrow keys, dragging).
// chart-player.js reads the chart files and calls render(box, chart).
//
// Every text of a chart is set as a text node or an attribute value, never
// as markup.
(function () {
  'use strict';
  if (window.kvsaChartSvg) return;

  var SVGNS = 'http://www.w3.org/2000/svg';
  var COLORS = ['#3d7ab8', '#f28e2b', '#59a14f', '#e15759', '#76b7b2', '#edc948',
                '#b07aa1', '#ff9da7', '#9c755f', '#86bcb6', '#8cd17d', '#bab0ac'];
  var MSG_EMPTY = 'No data to chart.';
  var CHAR_WIDTH = 0.62;  // average glyph width per pixel of font size

  function clear(node) {
    while (node.firstChild) node.removeChild(node.firstChild);
  }

  function intAttr(node, name, fallback) {
    var v = node ? parseInt(node.getAttribute(name), 10) : NaN;
    return isFinite(v) ? v : fallback;
  }

  // ---- drawing helpers --------------------------------------------------

  function el(parent, tag, attrs, text) {
    var node = document.createElementNS(SVGNS, tag);
    for (var k in attrs) if (Object.prototype.hasOwnProperty.call(attrs, k)) node.setAttribute(k, String(attrs[k]));
    if (text !== undefined) node.appendChild(document.createTextNode(text));
    if (parent) parent.appendChild(node);
    return node;
  }

  // A text cut to about px pixels; the whole text shows on hover.
  function label(parent, x, y, text, px, attrs) {
    var size = attrs['font-size'] || 11;
    var max = Math.max(1, Math.floor(px / (size * CHAR_WIDTH)));
    var shown = text.length > max ? text.substring(0, Math.max(1, max - 1)) + '\u2026' : text;
    attrs.x = x;
    attrs.y = y;
    var node = el(parent, 'text', attrs, shown);
    if (shown !== text) el(node, 'title', {}, text);
    return node;
  }

  function format(v, decimals) {
    var s = Math.abs(v).toFixed(decimals);
    var dot = s.indexOf('.');
    var whole = dot < 0 ? s : s.substring(0, dot);
    var rest = dot < 0 ? '' : s.substring(dot);
    whole = whole.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
    return (v < 0 && Number(s) !== 0 ? '-' : '') + whole + rest;
  }

  // Round steps for a value axis from lo (0 or below) to about hi.
  function ticks(lo, hi) {
    if (hi <= lo) hi = lo + 1;
    var raw = (hi - lo) / 5;
    var mag = Math.pow(10, Math.floor(Math.log(raw) / Math.LN10));
    var step = mag * (raw / mag > 5 ? 10 : raw / mag > 2 ? 5 : raw / mag > 1 ? 2 : 1);
    var out = [];
    for (var v = Math.floor(lo / step) * step; v < hi + step * 0.999; v += step) out.push(Math.round(v / step) * step);
    var decimals = step >= 1 ? 0 : Math.min(10, Math.ceil(-Math.log(step) / Math.LN10));
    return {values: out, min: out[0], max: out[out.length - 1], decimals: decimals};
  }

  function valueRange(chart, from, to) {
    var lo = 0, hi = 0;
    for (var s = 0; s < chart.series.length; s++) {
      var vals = chart.series[s].values;
      for (var i = from; i < to; i++) {
        if (vals[i] > hi) hi = vals[i];
        if (vals[i] < lo) lo = vals[i];
      }
    }
    return ticks(lo, hi);
  }

  // The value guide: a box that follows the pointer over the data.
  function makeGuide(svg, chart, width) {
    var group = el(svg, 'g', {'class': 'kvsa-guide', 'visibility': 'hidden', 'pointer-events': 'none'});
    var back = el(group, 'rect', {rx: 4, ry: 4, fill: '#fffff0', stroke: '#cc3333', 'stroke-width': 1, opacity: 0.95});
    var text = el(group, 'text', {'font-size': 11, fill: '#222222'});
    return {
      show: function (x, y, lines) {
        clear(text);
        var longest = 0;
        for (var i = 0; i < lines.length; i++) {
          el(text, 'tspan', {x: 8, dy: i ? 14 : 15}, lines[i]);
          longest = Math.max(longest, lines[i].length);
        }
        var w = Math.min(width - 4, longest * 11 * CHAR_WIDTH + 16), h = lines.length * 14 + 8;
        back.setAttribute('width', w);
        back.setAttribute('height', h);
        var gx = Math.max(2, Math.min(x + 12, width - w - 2)), gy = Math.max(2, y - h - 8);
        group.setAttribute('transform', 'translate(' + gx + ',' + gy + ')');
        group.setAttribute('visibility', 'visible');
      },
      hide: function () { group.setAttribute('visibility', 'hidden'); }
    };
  }

  function valueText(chart, v) { return format(v, chart.decimals) + chart.suffix; }

  function pointerAt(svg, evt) {
    var r = svg.getBoundingClientRect();
    return {x: evt.clientX - r.left, y: evt.clientY - r.top};
  }

  function caption(svg, chart, x) {
    if (chart.caption) el(svg, 'text', {'class': 'kvsa-caption', x: x, y: 16, 'font-size': 11, 'font-weight': 'bold', fill: '#444444'}, chart.caption);
  }

  // Series names in one row along the bottom edge.
  function seriesLegend(svg, chart, width, height) {
    if (!chart.legend || !chart.series.length) return;
    var x = 10, y = height - 10, each = Math.max(60, Math.floor((width - 20) / chart.series.length));
    for (var s = 0; s < chart.series.length; s++) {
      var item = el(svg, 'g', {'class': 'kvsa-legend'});
      el(item, 'rect', {x: x, y: y - 9, width: 10, height: 10, fill: chart.series[s].color});
      label(item, x + 14, y, chart.series[s].name, each - 20, {'font-size': 11, fill: '#333333'});
      x += each;
    }
  }

  function valueAxis(svg, scale, left, top, w, h, horizontal) {
    for (var i = 0; i < scale.values.length; i++) {
      var v = scale.values[i];
      var f = (v - scale.min) / (scale.max - scale.min || 1);
      var t = format(v, scale.decimals);
      if (horizontal) {
        var x = left + f * w;
        el(svg, 'line', {x1: x, y1: top, x2: x, y2: top + h, stroke: '#000000', 'stroke-opacity': 0.1});
        el(svg, 'text', {x: x, y: top + h + 14, 'font-size': 9, 'text-anchor': 'middle', fill: '#555555'}, t);
      } else {
        var y = top + h - f * h;
        el(svg, 'line', {x1: left, y1: y, x2: left + w, y2: y, stroke: '#000000', 'stroke-opacity': 0.1});
        el(svg, 'text', {x: left - 6, y: y + 3, 'font-size': 9, 'text-anchor': 'end', fill: '#555555'}, t);
      }
    }
  }

  // ---- chart types ------------------------------------------------------

  function render(box, chart) {
    var width = intAttr(box, 'data-width', 600), height = intAttr(box, 'data-height', 400);
    if (width < 100) width = 600;
    if (height < 80) height = 400;
    clear(box);
    for (var c = 0; c < chart.series.length; c++) chart.series[c].color = COLORS[c % COLORS.length];
    var svg = el(null, 'svg', {width: width, height: height, viewBox: '0 0 ' + width + ' ' + height,
                               'class': 'kvsa-chart-svg', 'font-family': chart.font + ', Verdana, Arial, sans-serif'});
    svg.setAttribute('data-type', chart.type);
    box.appendChild(svg);
    ({pie: pie, column: column, bar: bar, line: line})[chart.type](svg, chart, width, height);
  }

  function pie(svg, chart, width, height) {
    var series = chart.series[0] || {values: []};
    var total = 0, i;
    for (i = 0; i < chart.categories.length; i++) if (series.values[i] > 0) total += series.values[i];
    var legendWidth = chart.legend ? Math.min(220, width * 0.38) : 0;
    var cx = (width - legendWidth) / 2, cy = height / 2;
    var r = Math.max(20, Math.min(cx - 50, cy - 30));
    var guide;
    if (total <= 0) {
      el(svg, 'text', {x: cx, y: cy, 'text-anchor': 'middle', 'font-size': 12, fill: '#666666'}, MSG_EMPTY);
    }
    var angle = -Math.PI / 2;
    for (i = 0; i < chart.categories.length && total > 0; i++) {
      var v = series.values[i] > 0 ? series.values[i] : 0;
      if (!v) continue;
      var share = v / total, a2 = angle + share * 2 * Math.PI, color = COLORS[i % COLORS.length];
      var slice;
      if (share >= 0.9999) {
        slice = el(svg, 'circle', {cx: cx, cy: cy, r: r, fill: color});
      } else {
        var x1 = cx + r * Math.cos(angle), y1 = cy + r * Math.sin(angle);
        var x2 = cx + r * Math.cos(a2), y2 = cy + r * Math.sin(a2);
        slice = el(svg, 'path', {d: 'M' + cx + ',' + cy + ' L' + x1 + ',' + y1 + ' A' + r + ',' + r + ' 0 ' +
                                    (share > 0.5 ? 1 : 0) + ' 1 ' + x2 + ',' + y2 + ' Z', fill: color});
      }
      slice.setAttribute('class', 'kvsa-slice');
      slice.setAttribute('stroke', '#ffffff');
      slice.setAttribute('stroke-width', 1);
      hover(slice, [chart.categories[i], valueText(chart, v) + ' (' + format(share * 100, 1) + '%)']);
      if (share >= 0.03) {
        var mid = (angle + a2) / 2, right = Math.cos(mid) >= 0;
        el(svg, 'text', {'class': 'kvsa-percent', x: cx + (r + 10) * Math.cos(mid), y: cy + (r + 10) * Math.sin(mid) + 4,
                         'font-size': 11, 'text-anchor': right ? 'start' : 'end', fill: '#333333'},
           format(share * 100, 1) + '%');
      }
      angle = a2;
    }
    if (chart.legend) {
      var rows = Math.max(1, Math.floor((height - 20) / 16)), x = width - legendWidth, y0 = 18;
      for (i = 0; i < chart.categories.length && i < rows; i++) {
        var item = el(svg, 'g', {'class': 'kvsa-legend'});
        var last = i === rows - 1 && chart.categories.length > rows;
        el(item, 'rect', {x: x, y: y0 + i * 16 - 9, width: 10, height: 10, fill: last ? '#cccccc' : COLORS[i % COLORS.length]});
        label(item, x + 14, y0 + i * 16, last ? '+' + (chart.categories.length - i) : chart.categories[i],
              legendWidth - 18, {'font-size': 11, fill: '#333333'});
      }
    }
    guide = makeGuide(svg, chart, width);
    function hover(node, lines) {
      node.addEventListener('mousemove', function (evt) { var p = pointerAt(svg, evt); guide.show(p.x, p.y, lines); });
      node.addEventListener('mouseleave', function () { guide.hide(); });
    }
  }

  // Columns (vertical) or bars (horizontal), one per series in each category.
  function blocks(svg, chart, width, height, horizontal) {
    var n = chart.categories.length, m = Math.max(1, chart.series.length);
    var left, top, w, h;
    if (horizontal) {
      var rc = chart.rect || {};
      left = rc.x > 0 ? rc.x : 200;
      top = rc.y > 0 ? rc.y : 20;
      w = rc.width > 0 ? rc.width : width - left - 80;
      h = rc.height > 0 ? Math.min(rc.height, height - top - 30) : height - top - 40;
    } else {
      left = 60;
      top = 30;
      w = width - left - 20;
      h = height - top - (chart.legend ? 70 : 50);
    }
    caption(svg, chart, horizontal ? 10 : left);
    var scale = valueRange(chart, 0, n);
    valueAxis(svg, scale, left, top, w, h, horizontal);
    var guide;
    var slot = (horizontal ? h : w) / n, thick = Math.max(1, slot * 0.7 / m);
    var zero = (0 - scale.min) / (scale.max - scale.min || 1);
    var longest = 0;
    for (var c = 0; c < n; c++) longest = Math.max(longest, chart.categories[c].length);
    // Column labels: as many as fit side by side, at most 12 characters each.
    var every = Math.max(1, Math.ceil((Math.min(longest, 12) * chart.labelSize * CHAR_WIDTH + 4) / slot));
    for (var i = 0; i < n; i++) {
      var start = i * slot + slot * 0.15;
      for (var s = 0; s < chart.series.length; s++) {
        var v = chart.series[s].values[i];
        var f = (v - scale.min) / (scale.max - scale.min || 1);
        var a = Math.min(f, zero), len = Math.max(Math.abs(f - zero), 0);
        var r = horizontal
          ? {x: left + a * w, y: top + start + s * thick, width: Math.max(len * w, v ? 1 : 0), height: thick}
          : {x: left + start + s * thick, y: top + h - (a + len) * h, width: thick, height: Math.max(len * h, v ? 1 : 0)};
        r['class'] = 'kvsa-bar';
        r.fill = chart.series[s].color;
        var node = el(svg, 'rect', r);
        hover(node, [chart.categories[i], (chart.series.length > 1 ? chart.series[s].name + ': ' : '') + valueText(chart, v)]);
      }
      if (horizontal) {
        label(svg, left - 6, top + i * slot + slot / 2 + 4, chart.categories[i], left - 14,
              {'class': 'kvsa-label', 'font-size': chart.labelSize + 2, 'text-anchor': 'end', fill: '#333333'});
      } else if (i % every === 0) {
        label(svg, left + i * slot + slot / 2, top + h + 16, chart.categories[i], slot * every - 4,
              {'class': 'kvsa-label', 'font-size': chart.labelSize, 'text-anchor': 'middle', fill: '#333333'});
      }
    }
    el(svg, 'line', horizontal ? {x1: left + zero * w, y1: top, x2: left + zero * w, y2: top + h, stroke: '#666666'}
                               : {x1: left, y1: top + h - zero * h, x2: left + w, y2: top + h - zero * h, stroke: '#666666'});
    seriesLegend(svg, chart, width, height);
    guide = makeGuide(svg, chart, width);
    function hover(node, lines) {
      node.addEventListener('mousemove', function (evt) { var p = pointerAt(svg, evt); guide.show(p.x, p.y, lines); });
      node.addEventListener('mouseleave', function () { guide.hide(); });
    }
  }

  function column(svg, chart, width, height) { blocks(svg, chart, width, height, false); }
  function bar(svg, chart, width, height) { blocks(svg, chart, width, height, true); }

  // Lines, with a window of span points and a scroll bar when the file asks
  // for one; the value scale covers every point, so it stays while scrolling.
  function line(svg, chart, width, height) {
    var n = chart.categories.length;
    var rc = chart.rect || {};
    var left = rc.x > 0 ? rc.x : 60, top = rc.y > 0 ? rc.y : 30;
    var w = rc.width > 0 ? rc.width : width - left - 20;
    var h = rc.height > 0 ? rc.height : height - top - (chart.legend ? 70 : 50);
    var span = chart.scroll && n > chart.scroll.span ? chart.scroll.span : n;
    var first = chart.scroll ? Math.min(chart.scroll.start, n - span) : 0;
    caption(svg, chart, left);
    var scale = valueRange(chart, 0, n);
    valueAxis(svg, scale, left, top, w, h, false);
    var plot = el(svg, 'g', {'class': 'kvsa-plot'});
    var cursor = el(svg, 'line', {y1: top, y2: top + h, stroke: '#cc3333', 'stroke-width': 1, visibility: 'hidden'});
    var handle = null;
    seriesLegend(svg, chart, width, height);
    var guide = makeGuide(svg, chart, width);

    function xAt(i) { return left + (span > 1 ? (i - first) * w / (span - 1) : w / 2); }
    function yAt(v) { return top + h - (v - scale.min) / (scale.max - scale.min || 1) * h; }

    function paint() {
      clear(plot);
      for (var i = first; i < first + span; i++) {
        if (i % (chart.skip + 1) === 0) {
          label(plot, xAt(i), top + h + 16, chart.categories[i], (chart.skip + 1) * w / Math.max(1, span - 1) - 4,
                {'class': 'kvsa-label', 'font-size': chart.labelSize, 'text-anchor': 'middle', fill: '#333333'});
        }
      }
      for (var s = 0; s < chart.series.length; s++) {
        var pts = [];
        for (i = first; i < first + span; i++) pts.push(xAt(i).toFixed(1) + ',' + yAt(chart.series[s].values[i]).toFixed(1));
        el(plot, 'polyline', {'class': 'kvsa-line', points: pts.join(' '), fill: 'none',
                              stroke: chart.series[s].color, 'stroke-width': 2, 'stroke-linejoin': 'round'});
      }
      if (handle) {
        handle.setAttribute('x', chart.scroll.x + chart.scroll.width * first / n);
        handle.setAttribute('width', Math.max(10, chart.scroll.width * span / n));
      }
    }

    function moveTo(f) {
      f = Math.max(0, Math.min(n - span, Math.round(f)));
      if (f !== first) {
        first = f;
        paint();
      }
    }

    if (span < n) {
      var sc = chart.scroll;
      var track = el(svg, 'rect', {'class': 'kvsa-scroll', x: sc.x, y: sc.y, width: sc.width, height: sc.height,
                                   fill: '#000000', 'fill-opacity': 0.08, stroke: '#000000', 'stroke-opacity': 0.3});
      handle = el(svg, 'rect', {'class': 'kvsa-scroll-handle', y: sc.y + 2, height: sc.height - 4, rx: 3, ry: 3,
                                fill: '#3d7ab8', 'fill-opacity': 0.7, cursor: 'grab'});
      var dragFrom = null;
      handle.addEventListener('pointerdown', function (evt) {
        dragFrom = {x: evt.clientX, first: first};
        if (handle.setPointerCapture) handle.setPointerCapture(evt.pointerId);
        evt.preventDefault();
      });
      handle.addEventListener('pointermove', function (evt) {
        if (dragFrom) moveTo(dragFrom.first + (evt.clientX - dragFrom.x) * n / sc.width);
      });
      handle.addEventListener('pointerup', function () { dragFrom = null; });
      track.addEventListener('click', function (evt) {
        moveTo((pointerAt(svg, evt).x - sc.x) * n / sc.width - span / 2);
      });
      svg.addEventListener('wheel', function (evt) {
        moveTo(first + (evt.deltaY || evt.deltaX) / Math.abs(evt.deltaY || evt.deltaX || 1) * Math.max(1, Math.round(span / 10)));
        evt.preventDefault();
      });
      svg.setAttribute('tabindex', '0');
      svg.addEventListener('keydown', function (evt) {
        if (evt.key === 'ArrowLeft') moveTo(first - 1);
        else if (evt.key === 'ArrowRight') moveTo(first + 1);
      });
    }
    paint();

    var area = el(svg, 'rect', {x: left, y: top, width: w, height: h, fill: 'transparent'});
    svg.insertBefore(area, cursor);
    area.addEventListener('mousemove', function (evt) {
      var p = pointerAt(svg, evt);
      var i = Math.max(first, Math.min(first + span - 1, Math.round(first + (p.x - left) * (span - 1) / (w || 1))));
      cursor.setAttribute('x1', xAt(i));
      cursor.setAttribute('x2', xAt(i));
      cursor.setAttribute('visibility', 'visible');
      var lines = [chart.categories[i]];
      for (var s = 0; s < chart.series.length; s++) {
        lines.push((chart.series.length > 1 ? chart.series[s].name + ': ' : '') + valueText(chart, chart.series[s].values[i]));
      }
      guide.show(p.x, p.y, lines);
    });
    area.addEventListener('mouseleave', function () {
      cursor.setAttribute('visibility', 'hidden');
      guide.hide();
    });
  }

  window.kvsaChartSvg = {render: render};
})();
