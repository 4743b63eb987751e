// Opens and closes the levels of the outline index a split writes beside
// its outputs. Items holding a nested list get a mark; a click on the item
// (not on its link) opens or closes it.

function outlineItems() {
  var items = [];
  var lists = document.getElementsByClassName("outline");
  for (var i = 0; i < lists.length; i++) {
    var found = lists[i].getElementsByTagName("li");
    for (var j = 0; j < found.length; j++) {
      if (found[j].getElementsByTagName("ul").length > 0) items.push(found[j]);
    }
  }
  return items;
}

function setOpen(item, open) {
  item.className = open ? "open" : "closed";
}

function outlineInit() {
  var items = outlineItems();
  for (var i = 0; i < items.length; i++) {
    setOpen(items[i], false);
    items[i].onclick = function (event) {
      var e = event || window.event;
      if (e.target !== this) return;
      setOpen(this, this.className !== "open");
      e.stopPropagation();
    };
  }
}

function toggleAll(open) {
  var items = outlineItems();
  for (var i = 0; i < items.length; i++) setOpen(items[i], open);
}
