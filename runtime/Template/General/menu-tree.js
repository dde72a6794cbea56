// Menu of the left frame of the kvsa default report template. The report
// set's menu.js describes the tree with gFld/insFld (folders) and
// gLnk/insDoc (pages); menuShow draws it as a tree of folders that open and
// close, with the ftv2 pictures of the template, and its links open in the
// frame named by rightframe.
//
// Titles are set as text, never as markup. A title may arrive with HTML
// character references (the tracked-file names do); they are decoded first,
// so "a&amp;b" shows as "a&b". Links that could run script are dropped.
var AutoClose = 1;
var USETEXTLINKS = 1;
var STARTALLOPEN = 0;
var ICONPATH = '';
var rightframe = 'basefrm';
var foldersTree;

function gFld(title, link) {
  return { title: String(title), link: link ? String(link) : '', kind: 'R', children: [] };
}

function gLnk(kind, title, link) {
  return { title: String(title), link: link ? String(link) : '', kind: String(kind), children: null };
}

function insFld(parent, folder) {
  if (parent && parent.children && folder) parent.children.push(folder);
  return folder;
}

function insDoc(parent, doc) {
  if (parent && parent.children && doc) parent.children.push(doc);
  return doc;
}

// "&amp;", "&lt;", "&#39;", "&#x27;" and the like as the characters they stand for.
function menuDecode(text) {
  var named = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };
  return text.replace(/&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]+);/g, function (whole, ref) {
    if (ref.charAt(0) === '#') {
      var code = ref.charAt(1) === 'x' || ref.charAt(1) === 'X' ? parseInt(ref.substring(2), 16) : parseInt(ref.substring(1), 10);
      if (code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) return String.fromCodePoint(code);
      return whole;
    }
    return Object.prototype.hasOwnProperty.call(named, ref) ? named[ref] : whole;
  });
}

// A report page, an anchor or a web address; nothing with another scheme.
function menuSafeLink(link) {
  if (/^\s*[a-zA-Z][a-zA-Z0-9+.\-]*:/.test(link) && !/^\s*(https?|ftp):/i.test(link)) return '';
  return link;
}

function menuTarget(kind) {
  if (kind === 'B') return '_blank';
  if (kind === 'T') return '_top';
  return rightframe;
}

function menuPicture(name) {
  var img = document.createElement('img');
  img.setAttribute('src', ICONPATH + name);
  img.setAttribute('alt', '');
  img.className = 'menu-pic';
  return img;
}

function menuAnchor(item, content) {
  var link = menuSafeLink(item.link);
  var a = document.createElement(link ? 'a' : 'span');
  if (link) {
    a.setAttribute('href', link);
    a.setAttribute('target', menuTarget(item.kind));
  }
  a.appendChild(content);
  return a;
}

function menuSetOpen(row, open) {
  row.setAttribute('data-open', open ? '1' : '0');
  row.menuBox.style.display = open ? 'block' : 'none';
  var state = open ? 'm' : 'p';
  row.menuToggle.setAttribute('src', ICONPATH + 'ftv2' + state + row.menuPlace + '.gif');
  row.menuIcon.setAttribute('src', ICONPATH + (open ? 'ftv2folderopen.gif' : 'ftv2folderclosed.gif'));
  if (open && AutoClose && row.parentNode) {
    var siblings = row.parentNode.childNodes;
    for (var i = 0; i < siblings.length; i++) {
      var other = siblings[i];
      if (other !== row && other.menuBox && other.getAttribute('data-open') === '1') menuSetOpen(other, false);
    }
  }
}

// One level of the tree; lead holds the pictures of the levels above.
function menuLevel(node, lead, top) {
  var box = document.createElement('div');
  box.className = 'menu-level';
  var items = node.children || [];
  for (var i = 0; i < items.length; i++) {
    var item = items[i];
    var last = i === items.length - 1;
    var row = document.createElement('div');
    row.className = 'menu-row';
    var line = document.createElement('div');
    line.className = 'menu-line';
    for (var k = 0; k < lead.length; k++) line.appendChild(menuPicture(lead[k]));
    var title = document.createElement('span');
    title.className = 'menu-title';
    title.appendChild(document.createTextNode(menuDecode(item.title)));
    if (item.children) {
      row.className += ' menu-folder';
      row.menuPlace = top && i === 0 ? 'firstnode' : last ? 'lastnode' : 'node';
      row.menuToggle = menuPicture('ftv2p' + row.menuPlace + '.gif');
      row.menuToggle.className += ' menu-toggle';
      row.menuIcon = menuPicture('ftv2folderclosed.gif');
      line.appendChild(row.menuToggle);
      line.appendChild(row.menuIcon);
      var label = menuAnchor(item, title);
      line.appendChild(label);
      row.appendChild(line);
      row.menuBox = menuLevel(item, lead.concat([last ? 'ftv2blank.gif' : 'ftv2vertline.gif']), false);
      row.appendChild(row.menuBox);
      (function (r) {
        var toggle = function () { menuSetOpen(r, r.getAttribute('data-open') !== '1'); };
        r.menuToggle.addEventListener('click', toggle);
        r.menuIcon.addEventListener('click', toggle);
        label.addEventListener('click', function () {
          if (label.tagName === 'SPAN') toggle();
          else menuSetOpen(r, true);
        });
      })(row);
      menuSetOpen(row, !!STARTALLOPEN);
    } else {
      row.className += ' menu-doc';
      line.appendChild(menuPicture(last ? 'ftv2lastnode.gif' : 'ftv2node.gif'));
      line.appendChild(menuAnchor(item, menuPicture('ftv2doc.gif')));
      line.appendChild(menuAnchor(item, title));
      row.appendChild(line);
    }
    box.appendChild(row);
  }
  return box;
}

function menuShow(id) {
  var box = document.getElementById(id);
  if (!box || !foldersTree || !foldersTree.children) return;
  while (box.firstChild) box.removeChild(box.firstChild);
  box.appendChild(menuLevel(foldersTree, [], true));
}
