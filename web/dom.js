// What every part of the page takes from the document.

export const element = (id) => document.getElementById(id);

// A fault the page cannot get past, said under the controls.
export function fail(message) {
  const failure = element('failure');
  failure.textContent = message;
  failure.hidden = false;
}

// A colour of the session's, eight bits a channel, as CSS and the canvas take it.
export const cssColour = ({ red, green, blue }) => `rgb(${red}, ${green}, ${blue})`;
