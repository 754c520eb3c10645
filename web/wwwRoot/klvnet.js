// Conveniences of the query form; every page works without them.
document.addEventListener("DOMContentLoaded", function () {
  document.querySelectorAll("button.listbtn").forEach(function (button) {
    button.addEventListener("click", function () {
      var list = document.getElementById(button.dataset.list);
      if (!list) return;
      for (var i = 0; i < list.options.length; i++) {
        var o = list.options[i];
        o.selected = button.dataset.do === "all" ? true : button.dataset.do === "none" ? false : !o.selected;
      }
    });
  });
  var site = document.querySelector("select.reload");
  var reload = document.getElementById("reloadbtn");
  if (site && reload) {
    reload.hidden = true;
    site.addEventListener("change", function () { reload.click(); });
  }
});
