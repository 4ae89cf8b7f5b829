.pragma library

// How much of the window's height is left below a point of an item (`offset` below its top),
// less a margin: the most a pop-up opened there can take.
function below(item, offset, margin) {
    var root = item
    while (root.parent) root = root.parent
    return root.height - item.mapToItem(root, 0, offset).y - margin
}
