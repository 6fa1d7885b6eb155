// ESLint's rules for the project's JavaScript: the page's modules (web/*.js, run in the browser),
// and run by Node.js with code they hand to the browser, its tests (tests/web/*.js), its benchmark
// (bench/web_speed.js) and the screenshot tool (tools/web-screenshot). tools/lint js runs it from
// the project's root.
import js from '@eslint/js';
import globals from 'globals';

const page = ['web/*.js', 'web/*.mjs'];
const node = ['tests/web/*.js', 'bench/web_speed.js', 'tools/web-screenshot'];

const rules = {
  'no-unused-vars': ['error', { args: 'after-used', caughtErrors: 'none' }],
  'no-use-before-define': ['error', { functions: false, classes: true, variables: true }],
  'no-shadow': 'error',
  'no-var': 'error',
  'prefer-const': 'error',
  eqeqeq: 'error',
  curly: ['error', 'multi-line'],
  'no-implicit-coercion': 'error',
  'no-throw-literal': 'error',
  'no-return-assign': 'error',
  'no-param-reassign': 'error',
  'object-shorthand': 'error',
  'prefer-template': 'error',
};

export default [
  {
    files: [...page, ...node],
    ...js.configs.recommended,
  },
  {
    files: [...page, ...node],
    rules,
  },
  {
    // The page: ES modules in the browser, with no globals of their own.
    files: page,
    languageOptions: { sourceType: 'module', globals: globals.browser },
  },
  {
    // Run by Node.js; the functions they hand to the page run in the browser.
    files: node,
    languageOptions: { sourceType: 'commonjs', globals: { ...globals.node, ...globals.browser } },
    rules: { strict: ['error', 'global'] },
  },
];
