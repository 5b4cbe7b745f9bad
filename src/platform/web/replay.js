// Replays in the page. A link to the page whose address ends in
// "#replay=" and a replay's text, compressed as deflate-raw and written in
// base64url, plays that game: a line above the canvas says so, with a
// button to play yourself. The part after the # stays in the browser; no
// server ever sees it. Once a game has ended (game over, or the game left
// with Esc), the share buttons offer the run so far as such a link. What
// the game needs of it is in window.minigameReplays, for page.js.
"use strict";
window.minigameReplays = (function () {
  const kMark = "replay=";
  // Compressed bytes fed to the decompressor at a time: each gives at most
  // about a thousand times as many, so that a link that inflates without
  // end is stopped at the limit, not after.
  const kPieceBytes = 1024;

  const controls = window.minigameControls;
  const announcer = window.minigameAnnouncer;
  const line = document.getElementById("replay-line");
  const lineText = document.getElementById("replay-text");
  const playYourself = document.getElementById("play-yourself");
  const shareButtons = document.querySelectorAll(".share");
  const shared = document.getElementById("shared");
  const sharedText = document.getElementById("shared-text");
  const linkField = document.getElementById("shared-field");
  const link = document.getElementById("shared-link");

  let replayShown = null; // {playing, why} from the game
  let sharedShown = null; // "copied", or "link" where the clipboard refused
  let replaySoFar = null; // the run so far, once the game offers it
  let screen = null; // the screen the game shows, by its texts

  const address = () => location.href.split("#")[0];

  function toBase64url(bytes) {
    let binary = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  }

  // Nothing for a text that is not base64url without padding.
  function fromBase64url(text) {
    if (!/^[A-Za-z0-9_-]+$/.test(text) || text.length % 4 === 1) {
      return null;
    }
    const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
  }

  async function deflate(text) {
    const stream = new Blob([text]).stream().pipeThrough(new CompressionStream("deflate-raw"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // The bytes deflated, or nothing where they inflate to more than most.
  // Throws for bytes that are not deflate-raw.
  async function inflate(bytes, most) {
    const stream = new DecompressionStream("deflate-raw");
    const writer = stream.writable.getWriter();
    const reader = stream.readable.getReader();
    // A piece goes in only once what the last gave has been read.
    (async () => {
      for (let at = 0; at < bytes.length; at += kPieceBytes) {
        await writer.write(bytes.subarray(at, at + kPieceBytes));
      }
      await writer.close();
    })().catch(() => {}); // the reader sees the same failure
    const chunks = [];
    let length = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) {
        break;
      }
      length += value.length;
      if (length > most) {
        reader.cancel().catch(() => {});
        return null;
      }
      chunks.push(value);
    }
    const whole = new Uint8Array(length);
    let at = 0;
    for (const chunk of chunks) {
      whole.set(chunk, at);
      at += chunk.length;
    }
    return whole;
  }

  function render() {
    const texts = controls.texts();
    if (replayShown) {
      lineText.textContent = replayShown.playing ? texts.replaying : texts.refused(replayShown.why);
      playYourself.textContent = texts.playYourself;
    }
    for (const button of shareButtons) {
      button.textContent = texts.share;
    }
    sharedText.textContent = sharedShown === "copied" ? texts.copied : "";
    linkField.firstElementChild.textContent = texts.link;
  }

  function showShared(how, shownLink) {
    sharedShown = how;
    shared.hidden = false;
    linkField.hidden = how !== "link";
    link.value = shownLink;
    render();
    if (how === "link") {
      link.focus();
      link.select();
    }
  }

  async function share() {
    const shownLink = `${address()}#${kMark}${toBase64url(await deflate(replaySoFar()))}`;
    try {
      await navigator.clipboard.writeText(shownLink);
      showShared("copied", shownLink);
    } catch (refused) {
      // No clipboard here (an insecure page, a frame without the right),
      // or the player said no: the link to copy by hand.
      showShared("link", shownLink);
    }
  }

  for (const button of shareButtons) {
    button.addEventListener("click", () => {
      button.blur(); // the keys are the game's, not the button's
      share();
    });
  }
  playYourself.addEventListener("click", () => location.assign(address()));
  // A link to this page pasted into its address bar changes only what
  // follows the #, which loads nothing: the page starts again for it.
  window.addEventListener("hashchange", () => location.reload());
  controls.onLanguage(render);

  return {
    // The replay the address holds, for the game (browser.h's
    // ReadLinkedReplay): null for none, {text} for one, at most most bytes
    // of it, or {refused} and why the address holds none.
    readLinkedReplay: async (most) => {
      const fragment = location.hash.slice(1);
      if (fragment === "") {
        return null;
      }
      if (!fragment.startsWith(kMark)) {
        return {refused: "no replay= after the #"};
      }
      const bytes = fromBase64url(fragment.slice(kMark.length));
      if (!bytes) {
        return {refused: "not base64url"};
      }
      let text;
      try {
        text = await inflate(bytes, most);
      } catch (broken) {
        return {refused: "not deflate-raw"};
      }
      return text ? {text: text} : {refused: `longer than ${most} bytes`};
    },
    // Called by the game with what the address held: a replay that plays,
    // or one refused and why.
    showReplay: (playing, why) => {
      replayShown = {playing: playing, why: why};
      line.hidden = false;
      playYourself.hidden = !playing;
      render();
    },
    // Called by the game when it records the run: replay() gives its text
    // so far, which the share buttons offer once a game has ended.
    offerSharing: (replay) => {
      replaySoFar = replay;
    },
    // Each frame's texts (browser.h's TellTexts), as the announcer has them.
    frameTexts: (texts) => {
      const now = announcer.screenOf(texts);
      if (now !== null && now !== "game" && screen === "game" && replaySoFar) {
        for (const button of shareButtons) {
          button.hidden = false;
        }
      }
      screen = now === null ? screen : now;
    },
  };
})();
