// The native file and folder picker. It answers a path (or an object whose `path` is the path)
// or nothing; a failing picker counts as cancelled.
async function pickPath({title, directory, extensions}) {
  const options = {title, directory: Boolean(directory)};
  if (extensions) options.filters = [{name: title, extensions}];
  let answer;
  try {
    answer = await call("plugin:dialog|open", {options});
  } catch {
    return "";
  }
  if (typeof answer === "string") return answer;
  if (answer && typeof answer === "object" && typeof answer.path === "string") return answer.path;
  return "";
}

// The part of a path after its last "/" or "\".
function fileName(path) {
  return String(path).split(/[\\/]/).pop();
}

// "没有链接？选二维码图片…" and "从二维码读取…": the chosen picture is read by the core program.
async function choosePicture(button) {
  const form = button.closest("form");
  if (!form) return;
  const path = await pickPath({title: tx("选择包含单个节点二维码的图片"), directory: false, extensions: ["png", "jpg", "jpeg"]});
  if (!path || !form.isConnected) return;
  setField(form, "qr", path);
  const name = form.querySelector(".picture-name");
  if (name) {
    name.textContent = tx("将从这张图片读取：") + fileName(path);
    name.hidden = false;
  }
}
