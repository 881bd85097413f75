// The device-binding form: signs a binding request from the account settings with this
// installation's key and shows the proof to paste back there. The dialog stays open.
FORMS["device-binding"] = {
  build() {
    return sheetForm("device-binding", null, {
      title: T("确认本机绑定"),
      fields: [
        field(
          "VELUN 绑定请求",
          textInput("challenge", {required: true, maxlength: "80", autocomplete: "off", autocapitalize: "off", autocorrect: "off"}),
        ),
        quorlEl("p", {class: "field-hint"}, T("仅确认自己在 VELUN 账号设置中发起的请求。将生成的确认码填回该页面。")),
        quorlEl(
          "label",
          {class: "field device-proof", hidden: true},
          quorlEl("span", {class: "field-label"}, T("设备确认码")),
          quorlEl("textarea", {name: "proof", class: "input mono", rows: "4", readonly: true, spellcheck: "false"}),
        ),
      ],
      buttons: submitButton("生成确认码"),
    });
  },
  async submit({form, values}) {
    let proof;
    try {
      proof = await quorlDeviceProof(values.challenge.trim());
    } catch {
      return showFormError(tx("无法生成确认码。请检查绑定请求及本机密钥存储。"));
    }
    if (!form.isConnected) return;
    const area = form.elements.namedItem("proof");
    area.value = JSON.stringify({message: proof.message, publicKey: proof.publicKey, signature: proof.signature});
    form.querySelector(".device-proof").hidden = false;
    hideFormError(form);
    area.focus();
    area.select();
  },
};
