// Menu of the left frame of the kvsa default report template. The report
// set's menu.js describes the tree with gFld/insFld (folders) and
// gLnk/insDoc (pages); menuShow draws it as nested lists.
var AutoClose = 1;
var USETEXTLINKS = 1;
var STARTALLOPEN = 0;
var ICONPATH = '';
var rightframe = 'basefrm';
var foldersTree;

function gFld(title, link) {
  return { title: title, link: link || '', children: [] };
}

function gLnk(kind, title, link) {
  return { title: title, link: link || '', children: null };
}

function insFld(parent, folder) {
  parent.children.push(folder);
  return folder;
}

function insDoc(parent, doc) {
  parent.children.push(doc);
  return doc;
}

function menuList(node) {
  var list = document.createElement('ul');
  for (var i = 0; i < node.children.length; i++) {
    var item = node.children[i];
    var entry = document.createElement('li');
    var label = document.createElement(item.link ? 'a' : 'span');
    if (item.link) {
      label.setAttribute('href', item.link);
      label.setAttribute('target', rightframe);
    }
    // Titles are the report's own HTML texts (names already escaped).
    label.innerHTML = item.title;
    entry.appendChild(label);
    if (item.children) {
      entry.className = 'folder';
      entry.appendChild(menuList(item));
    }
    list.appendChild(entry);
  }
  return list;
}

function menuShow(id) {
  var box = document.getElementById(id);
  if (!box || !foldersTree) return;
  while (box.firstChild) box.removeChild(box.firstChild);
  box.appendChild(menuList(foldersTree));
}
