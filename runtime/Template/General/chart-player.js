// Chart player of the kvsa default report template. It finds every chart
// box of the page, loads the chart's XML data file and has chart-svg.js
// (loaded before it) draw it as inline SVG:
//
//   <div class="kvsa-chart" data-chart="Top_Pages.xml?id=..."
//        data-width="600" data-height="400"></div>
//
// The data reaches it through the script written beside each data file
// ("Top_Pages.xml.js"), which queues [file name, XML text] on
// window.kvsaCharts; pages opened from disk cannot fetch the XML itself.
// Served over HTTP, a missing script makes the player fetch the XML.
//
// Everything taken from a chart file (labels, series names, the unit) goes
// into the page as text nodes and attribute values, never as markup. A file
// that is missing or cannot be read leaves a short message in its box.
(function () {
  'use strict';
  if (window.kvsaChartPlayer) {
    window.kvsaChartPlayer.scan();
    return;
  }

  var MSG_MISSING = 'Chart data not found.';
  var MSG_UNREADABLE = 'Chart data cannot be read.';
  var MSG_EMPTY = 'No data to chart.';

  var waiting = {};   // chart file name -> boxes waiting for its data
  var received = {};  // chart file name -> XML text

  // ---- loading ----------------------------------------------------------

  // "dir/Top_Pages.xml?id=1" -> "Top_Pages.xml".
  function fileName(ref) {
    var s = String(ref).replace(/[?#].*$/, '');
    return s.substring(s.lastIndexOf('/') + 1);
  }

  function scan() {
    var boxes = document.querySelectorAll('div.kvsa-chart[data-chart]');
    for (var i = 0; i < boxes.length; i++) {
      if (!boxes[i].getAttribute('data-state')) start(boxes[i]);
    }
  }

  function start(box) {
    box.setAttribute('data-state', 'loading');
    var ref = box.getAttribute('data-chart') || '';
    var name = fileName(ref);
    if (!name) {
      message(box, MSG_MISSING);
      return;
    }
    if (Object.prototype.hasOwnProperty.call(received, name)) {
      draw(box, received[name]);
      return;
    }
    if (waiting[name]) {
      waiting[name].push(box);
      return;
    }
    waiting[name] = [box];
    var script = document.createElement('script');
    script.setAttribute('src', ref.replace(/[?#].*$/, '') + '.js');
    script.onload = function () { giveUp(name, MSG_UNREADABLE); };
    script.onerror = function () { fetchXml(name, ref); };
    (document.head || document.documentElement).appendChild(script);
  }

  // Without its script, a page served over HTTP can still read the XML.
  function fetchXml(name, ref) {
    if (!/^https?:$/.test(window.location.protocol) || !window.XMLHttpRequest) {
      giveUp(name, MSG_MISSING);
      return;
    }
    var req = new XMLHttpRequest();
    req.onload = function () {
      if (req.status === 200) accept(name, req.responseText);
      else giveUp(name, MSG_MISSING);
    };
    req.onerror = function () { giveUp(name, MSG_MISSING); };
    try {
      req.open('GET', ref, true);
      req.send();
    } catch (e) {
      giveUp(name, MSG_MISSING);
    }
  }

  function giveUp(name, text) {
    var boxes = waiting[name];
    if (!boxes) return;
    delete waiting[name];
    for (var i = 0; i < boxes.length; i++) message(boxes[i], text);
  }

  function accept(name, xml) {
    received[name] = xml;
    var boxes = waiting[name] || [];
    delete waiting[name];
    for (var i = 0; i < boxes.length; i++) draw(boxes[i], xml);
  }

  function take(item) {
    if (item && typeof item[0] === 'string' && typeof item[1] === 'string') accept(fileName(item[0]), item[1]);
  }

  function message(box, text) {
    clear(box);
    var p = document.createElement('p');
    p.className = 'kvsa-chart-message';
    p.appendChild(document.createTextNode(text));
    box.appendChild(p);
    box.setAttribute('data-state', 'message');
  }

  function clear(node) {
    while (node.firstChild) node.removeChild(node.firstChild);
  }

  function draw(box, xml) {
    var chart;
    try {
      chart = parse(xml);
    } catch (e) {
      message(box, MSG_UNREADABLE);
      return;
    }
    if (!chart.categories.length) {
      message(box, MSG_EMPTY);
      return;
    }
    try {
      window.kvsaChartSvg.render(box, chart);
      box.setAttribute('data-state', 'drawn');
    } catch (e) {
      message(box, MSG_UNREADABLE);
    }
  }

  // ---- the chart file ---------------------------------------------------

  function childOf(node, tag) {
    for (var c = node.firstElementChild; c; c = c.nextElementSibling) if (c.nodeName === tag) return c;
    return null;
  }

  function childrenOf(node, tag) {
    var out = [];
    for (var c = node.firstElementChild; c; c = c.nextElementSibling) if (c.nodeName === tag) out.push(c);
    return out;
  }

  function intAttr(node, name, fallback) {
    var v = node ? parseInt(node.getAttribute(name), 10) : NaN;
    return isFinite(v) ? v : fallback;
  }

  function parse(xml) {
    var doc = new DOMParser().parseFromString(String(xml).replace(/^\uFEFF/, ''), 'application/xml');
    var root = doc.documentElement;
    if (!root || root.nodeName !== 'chart' || doc.getElementsByTagName('parsererror').length) {
      throw new Error('not a chart file');
    }
    var data = childOf(root, 'chart_data');
    if (!data) throw new Error('no chart data');
    var typeNode = childOf(root, 'chart_type');
    var typeText = typeNode ? typeNode.textContent.replace(/^\s+|\s+$/g, '') : 'line';
    var type = {'3d pie': 'pie', 'pie': 'pie', 'column': 'column', 'bar': 'bar'}[typeText] || 'line';
    var legend = childOf(root, 'legend');
    var guide = childOf(root, 'chart_guide');
    var drawNode = childOf(root, 'draw');
    var caption = drawNode ? childOf(drawNode, 'text') : null;
    var rect = childOf(root, 'chart_rect');
    var scroll = childOf(root, 'scroll');
    var axisValue = childOf(root, 'axis_value');
    var chart = {
      type: type,
      font: (axisValue && axisValue.getAttribute('font')) || 'Verdana',
      legend: type === 'pie' || !(legend && legend.getAttribute('layout') === 'hide'),
      decimals: Math.max(0, Math.min(10, intAttr(guide, 'decimals', 0))),
      suffix: guide ? (guide.getAttribute('suffix_h') || guide.getAttribute('suffix_v') || '') : '',
      skip: Math.max(0, intAttr(childOf(root, 'axis_category'), 'skip', 0)),
      labelSize: Math.max(7, Math.min(16, intAttr(childOf(root, 'axis_category'), 'size', 9))),
      caption: caption ? caption.textContent : '',
      rect: rect ? {x: intAttr(rect, 'x', -1), y: intAttr(rect, 'y', -1),
                    width: intAttr(rect, 'width', -1), height: intAttr(rect, 'height', -1)} : null,
      scroll: scroll ? {x: intAttr(scroll, 'x', 90), y: intAttr(scroll, 'y', 355),
                        width: intAttr(scroll, 'width', 500), height: intAttr(scroll, 'height', 20),
                        start: Math.max(0, intAttr(scroll, 'start', 0)),
                        span: Math.max(2, intAttr(scroll, 'span', 30))} : null,
      categories: [],
      series: []
    };
    var rows = childrenOf(data, 'row');
    if (rows.length) {
      var heads = childrenOf(rows[0], 'string');
      for (var i = 0; i < heads.length; i++) chart.categories.push(heads[i].textContent);
    }
    for (var r = 1; r < rows.length; r++) {
      var nameNode = childOf(rows[r], 'string');
      var numbers = childrenOf(rows[r], 'number');
      var values = [];
      for (var k = 0; k < chart.categories.length; k++) {
        var v = k < numbers.length ? parseFloat(numbers[k].textContent) : 0;
        values.push(isFinite(v) ? v : 0);
      }
      chart.series.push({name: nameNode ? nameNode.textContent : '', values: values});
    }
    return chart;
  }

  // ---- start ------------------------------------------------------------

  var queued = window.kvsaCharts;
  window.kvsaCharts = {push: take};
  if (queued && queued.length) for (var q = 0; q < queued.length; q++) take(queued[q]);
  window.kvsaChartPlayer = {scan: scan};
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', scan);
  scan();
})();
