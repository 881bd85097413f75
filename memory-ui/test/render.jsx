// Mounting components for the page tests, with the providers every screen expects, and small
// helpers to find and operate controls by their text.
import {act} from 'react';
import {vi} from 'vitest';
import {createRoot} from 'react-dom/client';
import {NoticeLines, NoticeProvider} from '../src/notices.jsx';

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

export async function mount(element) {
  const container = document.createElement('div');
  document.body.append(container);
  const root = createRoot(container);
  await act(async () => {
    root.render(
      <NoticeProvider>
        <NoticeLines />
        {element}
      </NoticeProvider>,
    );
  });
  return {
    container,
    async unmount() {
      await act(async () => root.unmount());
      container.remove();
    },
  };
}

// Lets pending promises and effects run.
export async function settle(rounds = 5) {
  for (let i = 0; i < rounds; i += 1) {
    await act(async () => {
      await Promise.resolve();
    });
  }
}

export function byText(container, text, selector = 'button') {
  return Array.from(container.querySelectorAll(selector)).find((element) => element.textContent.trim() === text);
}

export function hasText(container, text) {
  return container.textContent.includes(text);
}

export async function click(element) {
  if (!element) throw new Error('nothing to click');
  await act(async () => {
    element.click();
  });
}

// Sets a controlled input's value the way React notices.
export async function type(element, value) {
  const prototype = element.tagName === 'SELECT' ? HTMLSelectElement.prototype : element.tagName === 'TEXTAREA' ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  const setter = Object.getOwnPropertyDescriptor(prototype, 'value').set;
  await act(async () => {
    setter.call(element, value);
    element.dispatchEvent(new Event(element.tagName === 'SELECT' ? 'change' : 'input', {bubbles: true}));
  });
}

// A browser takes a step back in history as a task of its own, after whatever the page does at
// once; the test's document would take it at once. (Undone with the test's other mocks.)
export function historyStepsLater() {
  const {go} = window.history;
  vi.spyOn(window.history, 'go').mockImplementation((delta) => setTimeout(() => go.call(window.history, delta)));
  vi.spyOn(window.history, 'back').mockImplementation(() => window.history.go(-1));
}

// Lets the steps already taken land, and those they lead to.
export async function historySettles() {
  for (let round = 0; round < 3; round += 1) await act(() => new Promise((resolve) => setTimeout(resolve)));
}
