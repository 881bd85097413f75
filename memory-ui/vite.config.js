// The client embeds the build under "memory/" and its page shell names the script, the
// stylesheet and the guide pictures by fixed names, so the output names are fixed here rather
// than left to content hashes.
import {defineConfig} from 'vite';
import react from '@vitejs/plugin-react';
import path from 'node:path';

const SCRIPT = 'assets/index-BjELifWC.js';
const STYLESHEET = 'assets/index-D2eYfSKk.css';

// Guide pictures by the base name of their source file.
const PICTURES = {
  'connect-zh.png': 'assets/connect-zh-Bo4pGS2P.png',
  'connect-en.png': 'assets/connect-en-PAT8feUQ.png',
  'connect-done-zh.png': 'assets/connect-done-zh-0nb38fQM.png',
  'everyday-zh.png': 'assets/everyday-zh-CAaXiAcj.png',
  'everyday-en.png': 'assets/everyday-en-DVWIOugB.png',
  'import-zh.png': 'assets/import-zh-DfNIn1so.png',
  'import-en.png': 'assets/import-en-SQh53uoJ.png',
  'import-done-zh.png': 'assets/import-done-zh-CXqL8T59.png',
  'save-chat-zh.png': 'assets/save-chat-zh-DDl19Jch.png',
  'save-chat-en.png': 'assets/save-chat-en-DucVlaSM.png',
};

function assetName(info) {
  const names = info.names && info.names.length ? info.names : [info.name ?? ''];
  const base = path.basename(names[0]);
  if (base.endsWith('.css')) return STYLESHEET;
  if (PICTURES[base]) return PICTURES[base];
  throw new Error(`memory-ui: no fixed output name for the asset ${base}`);
}

export default defineConfig({
  base: './',
  plugins: [react()],
  publicDir: false,
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Pictures stay files (the page policy and the asset table list them), never data URLs.
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: {polyfill: false},
    sourcemap: false,
    rolldownOptions: {
      output: {
        entryFileNames: SCRIPT,
        chunkFileNames: SCRIPT,
        assetFileNames: assetName,
        codeSplitting: false,
      },
    },
  },
  test: {
    environment: 'happy-dom',
    include: ['test/**/*.test.{js,jsx}'],
    restoreMocks: true,
  },
});
